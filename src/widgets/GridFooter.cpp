/*
 * Paints one summary text under each visible header section, lined up with the header and its
 * scrolling, and turns a right click into a request for that column. Texts come from a source
 * function when one is set, else from the grouping model. A repaint follows the header's resize,
 * move, geometry and count signals and the model's summary and reset signals. The free functions
 * build the summary-type menu and send a footer click either to an owner handler or to that menu.
 */
#include "GridFooter.h"

#include "GroupingModel.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>

namespace widgets {

GridFooter::GridFooter(QHeaderView *header, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setHeader(header);
}

void GridFooter::setHeader(QHeaderView *header)
{
    // Disconnecting the old header stops it from repainting this widget after a replacement.
    if (m_header)
        disconnect(m_header, nullptr, this, nullptr);
    m_header = header;
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(header, &QHeaderView::sectionCountChanged, this, repaint);
    update();
}

void GridFooter::setModel(GroupingModel *model)
{
    m_model = model;
    connect(model, &GroupingModel::summariesChanged, this, [this] { update(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { update(); });
    update();
}

void GridFooter::setTextSource(std::function<QString(int)> source)
{
    m_source = std::move(source);
    update();
}

void GridFooter::setLeftMargin(int margin)
{
    m_margin = margin;
    update();
}

QSize GridFooter::sizeHint() const
{
    // The height is one text line plus padding; the width is left to the layout.
    return QSize(100, fontMetrics().height() + 8);
}

QString GridFooter::textOf(int column) const
{
    // A source function takes priority over the model.
    if (m_source)
        return m_source(column);
    return m_model ? m_model->footerText(column) : QString();
}

int GridFooter::columnAt(int x) const
{
    // This is the inverse of the paint offset: x is shifted by the margin before the header is
    // asked, and the result is -1 when no section lies there.
    return m_header->logicalIndexAt(x - m_margin);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    if (!m_model && !m_source)
        return;
    painter.setPen(palette().buttonText().color());
    // Walking visual positions and mapping them to logical columns draws the sections in their
    // on-screen order; sectionViewportPosition already includes horizontal scrolling.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(column))
            continue;
        const QRect cell(m_margin + m_header->sectionViewportPosition(column), 1,
                         m_header->sectionSize(column), height() - 2);
        // Sections scrolled fully off either side are skipped.
        if (cell.right() < 0 || cell.left() > width())
            continue;
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.drawText(cell.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                         textOf(column));
    }
}

void GridFooter::contextMenuEvent(QContextMenuEvent *event)
{
    const int column = columnAt(event->pos().x());
    if (column >= 0)
        emit menuRequested(column, event->globalPos());
}

void requestSummaryMenu(QAbstractItemView *view, int column, bool forGroup, const QPoint &globalPos,
                        const SummaryMenuHandler &handler, const std::function<QMenu *()> &ownMenu)
{
    if (column < 0)
        return;
    const QModelIndex current = view->currentIndex();
    // Focus moves to the clicked column in the current row, so the handler or menu acts on that
    // column; with no current cell nothing moves.
    if (current.isValid() && current.column() != column)
        view->setCurrentIndex(current.siblingAtColumn(column));
    if (handler)
        handler(column, forGroup, globalPos);
    else
        ownMenu()->popup(globalPos);
}

QMenu *makeSummaryMenu(QWidget *parent, bool numeric, SummaryType current,
                       const std::function<void(SummaryType)> &apply)
{
    auto *menu = new QMenu(parent);
    // The menu deletes itself once closed, so the caller neither keeps nor frees it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::pair<const char *, SummaryType> items[] = {
        {"Сумма", SummaryType::Sum},        {"Среднее", SummaryType::Average},
        {"Максимум", SummaryType::Max},     {"Минимум", SummaryType::Min},
        {"Количество", SummaryType::Count}, {"Нет", SummaryType::None}};
    for (const auto &[caption, type] : items) {
        QAction *action = menu->addAction(QString::fromUtf8(caption));
        action->setCheckable(true);
        action->setChecked(type == current);
        // For a non-numeric column only Count and None stay enabled.
        action->setEnabled(numeric || type == SummaryType::Count || type == SummaryType::None);
        // The type is captured by value, so each action applies its own type long after the loop.
        QObject::connect(action, &QAction::triggered, menu, [apply, t = type] { apply(t); });
    }
    return menu;
}

} // namespace widgets
