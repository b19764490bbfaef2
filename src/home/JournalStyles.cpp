/*
 * Chooses the colours of journal cells. Item journals get a sky-blue background on rows whose
 * holder text is filled, and the lending journal gets a red font on rows whose planned return is
 * past. A selected row gets neither colour.
 */
#include "JournalStyles.h"

#include "Lending.h"
#include "platform/db/Query.h"
#include "widgets/DatasetModel.h"

namespace home {

QColor LentColour()
{
    return QColor(0xA6, 0xCA, 0xF0);
}

QColor OverdueColour()
{
    return QColor(0xFF, 0x00, 0x00);
}

std::optional<QColor> ItemRowBackground(bool selected, const QString &holder)
{
    if (selected || holder.isEmpty())
        return std::nullopt;
    return LentColour();
}

std::optional<QColor> LendingRowForeground(bool selected, const QVariant &datePlan,
                                           const QDate &today)
{
    if (selected || !PlanOverdue(datePlan, today))
        return std::nullopt;
    return OverdueColour();
}

void TItemJournalStyler::styleCell(int sourceRow, int, bool selected,
                                   widgets::CellStyle &style) const
{
    if (!m_model)
        return;
    // The holder column is looked up on every call; a grid without it is left unstyled.
    const int holder = m_model->columnOfField(HolderField());
    if (holder < 0)
        return;
    if (const std::optional<QColor> colour =
            ItemRowBackground(selected, m_model->rawText(sourceRow, holder)))
        style.background = colour;
}

void TLendingJournalStyler::styleCell(int sourceRow, int, bool selected,
                                      widgets::CellStyle &style) const
{
    const db::Query *query = m_model ? m_model->query() : nullptr;
    if (!query || !query->isOpen())
        return;
    // findField is not const, hence the cast on the read-only query; without a DatePlan field
    // nothing is painted.
    const db::Field *plan = const_cast<db::Query *>(query)->findField(QStringLiteral("DatePlan"));
    if (!plan)
        return;
    const QDate today = Today ? Today() : QDate::currentDate();
    if (const std::optional<QColor> colour =
            LendingRowForeground(selected, query->valueAt(sourceRow, plan->index()), today))
        style.foreground = colour;
}

} // namespace home
