#pragma once
#include "widgets/ICellStyler.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace widgets {
class DatasetModel;
}

// Cell colours of the catalogue's journals.
namespace home {

// Background of lent items in the item journals (a light sky blue).
QColor LentColour();
// Font colour of overdue planned returns in the lending journal.
QColor OverdueColour();

// A data row that is not selected is painted lent while somebody has its item.
std::optional<QColor> ItemRowBackground(bool selected, const QString &holder);
// A data row that is not selected is written in red while its planned return is overdue.
std::optional<QColor> LendingRowForeground(bool selected, const QVariant &datePlan,
                                           const QDate &today);

// Item journals: every cell of a row whose holder column is filled; nothing when the grid
// has no holder column.
class TItemJournalStyler : public widgets::ICellStyler {
public:
    explicit TItemJournalStyler(const widgets::DatasetModel *model) : m_model(model) {}
    void styleCell(int sourceRow, int column, bool selected,
                   widgets::CellStyle &style) const override;

private:
    const widgets::DatasetModel *m_model;
};

// The lending journal: every cell of a row whose DatePlan lies before today.
class TLendingJournalStyler : public widgets::ICellStyler {
public:
    explicit TLendingJournalStyler(const widgets::DatasetModel *model) : m_model(model) {}
    void styleCell(int sourceRow, int column, bool selected,
                   widgets::CellStyle &style) const override;
    // The day compared with; the current date unless set.
    std::function<QDate()> Today;

private:
    const widgets::DatasetModel *m_model;
};

} // namespace home
