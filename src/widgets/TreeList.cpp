/*
 * Wraps a QTreeView over a TreeListModel with a GridFooter below it, and adds check toggling,
 * per-column footer summaries and the layout-record accessors. setDataset has to run before the
 * footer or the checks do anything: it points the model at the dataset, sizes the per-column
 * summary, cache and ready vectors, and hooks the dataset's reset so footer values are recomputed
 * lazily. The footer pulls its text through footerText, which fills m_cache only for columns whose
 * m_ready flag is false. Viewport mouse presses and view key presses pass through eventFilter into
 * toggleCheck, which writes check states back into the dataset.
 */
#include "TreeList.h"

#include "DatasetModel.h"
#include "GridDelegate.h"
#include "GridFinder.h"
#include "GridFooter.h"
#include "SummaryCalc.h"
#include "TreeListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace widgets {

namespace {

// Rows as high as every other grid's, wrapped or not.
class TreeListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the style's width but forces the shared default height for the parent widget, so
    // wrapped text never makes a row taller; the cast relies on the constructor passing the view
    // as parent.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(DefaultRowHeight(static_cast<QWidget *>(parent())));
        return size;
    }

protected:
    // Hands the filled option to FitTextToRow, so text is laid out for the fixed row height.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        FitTextToRow(option);
    }
};

} // namespace

// The footer is built on the view's header so its cells follow the columns; the view is added with
// stretch 1 so the footer keeps its own height below it.
TreeList::TreeList(QWidget *parent)
    : QWidget(parent), m_model(new TreeListModel(this)), m_view(new QTreeView(this)),
      m_footer(new GridFooter(m_view->header(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    // Matches the delegate, which gives every row one height, so the view can skip measuring rows.
    m_view->setUniformRowHeights(true);
    m_view->setItemDelegate(new TreeListDelegate(m_view));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->header()->setSectionsMovable(true);
    m_view->header()->setStretchLastSection(false);
    m_view->setModel(m_model);
    // A click on a header sorts by that column; until then the rows keep the dataset's order.
    m_view->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting makes the view call the model's sort with the indicator's column; with -1
    // that keeps dataset order.
    m_view->setSortingEnabled(true);
    // Mouse presses arrive at the viewport and key presses at the view, so both are filtered to
    // reach eventFilter.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    // The footer asks for each column's text through this callback, so the values come from
    // footerText's cache.
    m_footer->setTextSource([this](int column) { return footerText(column); });
    // Offsets the footer cells by the view's frame width so they line up with the header sections.
    m_footer->setLeftMargin(m_view->frameWidth());
    // Horizontal scrolling shifts the header sections, so the footer repaints to follow them.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    // forGroup is false here; footerMenu is handed over as a factory rather than built up front.
    connect(m_footer, &GridFooter::menuRequested, this, [this](int column, const QPoint &pos) {
        requestSummaryMenu(m_view, column, false, pos, m_summaryMenuHandler,
                           [&] { return footerMenu(column); });
    });
    // Reports the new current row as a dataset row, -1 when nothing is current.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { emit currentRowChanged(currentSourceRow()); });
}

TreeList::~TreeList() = default;

// Rebuilds all per-column state: numeric columns default to Sum and the rest to None, every cache
// entry is stale, and each column starts 150 pixels wide. Example: columns Name and Price with
// only Price numeric give m_summary {None, Sum} and m_ready {false, false}.
void TreeList::setDataset(DatasetModel *dataset)
{
    // The handle stays safe to disconnect when the old dataset is already gone.
    disconnect(m_datasetReset);
    m_dataset = dataset;
    m_model->setSourceModel(dataset);
    const int columns = m_model->columnCount();
    m_summary.assign(size_t(columns), SummaryType::None);
    for (int c = 0; c < columns; ++c)
        if (dataset->isNumeric(c))
            m_summary[size_t(c)] = SummaryType::Sum;
    // Cache and ready flags take m_summary's size so footerText can index all three after one
    // range check.
    m_cache.assign(size_t(columns), QVariant());
    m_ready.assign(size_t(columns), false);
    // A dataset reset only clears the ready flags; the next footer paint recomputes each column.
    if (dataset)
        m_datasetReset = connect(dataset, &QAbstractItemModel::modelReset, this,
                                 [this] { m_ready.assign(m_ready.size(), false); });
    for (int c = 0; c < columns; ++c)
        m_view->header()->resizeSection(c, 150);
    // Opens the first top-level node so the list does not start fully collapsed.
    if (m_model->rowCount() > 0)
        m_view->expand(m_model->index(0, 0));
}

// Reloads the dataset, then returns to the row with id; a negative id or one no longer present
// falls back to the first top-level row, and an empty list sets nothing.
void TreeList::refresh(qint64 id)
{
    m_dataset->refresh();
    if (id < 0 || !locateId(id))
        if (m_model->rowCount() > 0)
            m_view->setCurrentIndex(m_model->index(0, 0));
}

int TreeList::currentSourceRow() const
{
    return m_model->sourceRow(m_view->currentIndex());
}

qint64 TreeList::currentId() const
{
    return m_dataset ? m_dataset->idAt(currentSourceRow()) : -1;
}

// Returns false without touching the view when no dataset is set or the id has no row.
bool TreeList::locateId(qint64 id)
{
    const int row = m_dataset ? m_dataset->rowOfId(id) : -1;
    if (row < 0)
        return false;
    const QModelIndex index = m_model->indexOfSourceRow(row);
    // Expands from the direct parent up to the top, so scrollTo has a visible row to bring into
    // view.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        m_view->expand(p);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
    return true;
}

void TreeList::expandAll()
{
    m_view->expandAll();
}

void TreeList::collapseAll()
{
    m_view->collapseAll();
}

// Does nothing without a dataset, below mode 2 or for a negative row. The new state is the inverse
// of the clicked row's: a state image of 1 unchecks, any other value checks, and that one value
// goes to every row of the subtree, so mixed children end up alike.
void TreeList::toggleCheck(int sourceRow, bool onlyThisRow)
{
    if (!m_dataset || m_dataset->mode() < 2 || sourceRow < 0)
        return;
    const bool checked = m_dataset->stateImage(sourceRow) != 1;
    if (onlyThisRow) {
        m_dataset->setChecked(sourceRow, checked);
        return;
    }
    // subtree lists the row first, then its descendants breadth first.
    for (qint32 row : m_model->subtree(sourceRow))
        m_dataset->setChecked(row, checked);
}

// A left press in column 0 that lands within the icon width plus 6 pixels of the cell's left edge
// toggles the check, and Ctrl limits it to that row. The press is not consumed, so the view still
// makes the row current.
bool TreeList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        const QRect rect = m_view->visualRect(index);
        if (mouse->button() == Qt::LeftButton && index.isValid() && index.column() == 0 &&
            m_dataset && m_dataset->mode() >= 2 &&
            mouse->position().x() < rect.left() + m_view->iconSize().width() + 6)
            toggleCheck(m_model->sourceRow(index), mouse->modifiers() & Qt::ControlModifier);
    } else if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Space toggles the current row and is consumed, so the view does not act on it as well.
        if (key->key() == Qt::Key_Space && m_dataset && m_dataset->mode() >= 2) {
            toggleCheck(currentSourceRow(), key->modifiers() & Qt::ControlModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TreeList::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}

bool TreeList::footerVisible() const
{
    // isHidden rather than isVisible, so the answer follows the setting even while the list itself
    // is not shown.
    return !m_footer->isHidden();
}

// Out-of-range columns read as None instead of indexing past the vector.
SummaryType TreeList::footerSummary(int column) const
{
    return column >= 0 && column < int(m_summary.size()) ? m_summary[size_t(column)]
                                                         : SummaryType::None;
}

// Marks only this column stale and repaints the footer, which recomputes it through footerText.
void TreeList::setFooterSummary(int column, SummaryType type)
{
    if (column < 0 || column >= int(m_summary.size()))
        return;
    m_summary[size_t(column)] = type;
    m_ready[size_t(column)] = false;
    m_footer->update();
}

// Tells makeSummaryMenu whether the column is numeric, checked against the dataset's own column
// count, and what the current summary is; a choice calls setFooterSummary for this column.
QMenu *TreeList::footerMenu(int column)
{
    const bool numeric = m_dataset && column >= 0 && column < m_dataset->columnCount() &&
                         m_dataset->isNumeric(column);
    return makeSummaryMenu(this, numeric, footerSummary(column),
                           [this, column](SummaryType type) { setFooterSummary(column, type); });
}

void TreeList::setSummaryMenuHandler(SummaryMenuHandler handler)
{
    m_summaryMenuHandler = std::move(handler);
}

// Computes lazily: the first request after a summary change or dataset reset runs SummaryCalc over
// all dataset rows and caches the result, and later paints only format it. m_cache and m_ready are
// mutable so this const call can fill them.
QString TreeList::footerText(int column) const
{
    if (!m_dataset || column < 0 || column >= int(m_summary.size()))
        return {};
    if (!m_ready[size_t(column)]) {
        m_cache[size_t(column)] = SummaryCalc::compute(
            *m_dataset, column, m_summary[size_t(column)], nullptr, m_dataset->rowCount());
        m_ready[size_t(column)] = true;
    }
    return SummaryCalc::text(m_cache[size_t(column)]);
}

bool TreeList::find(const QString &text, bool byColumn, bool upward, bool fromStart)
{
    return GridFinder::find(m_view, m_view->header(), text, byColumn, upward, fromStart);
}

// Example: a 600-pixel viewport with 4 of 5 columns visible gives each visible column 150 pixels,
// and the hidden one keeps its width; integer division drops any remainder.
void TreeList::evenColumnWidths()
{
    QHeaderView *header = m_view->header();
    int visible = 0;
    for (int c = 0; c < header->count(); ++c)
        visible += header->isSectionHidden(c) ? 0 : 1;
    // Stops here so that a header whose sections are all hidden never divides by zero.
    if (visible == 0)
        return;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c))
            header->resizeSection(c, m_view->viewport()->width() / visible);
}

// The key is the parent key joined by a backslash to this widget's objectName, so two lists under
// one parent need distinct names.
void TreeList::saveLayout(RegistryStore &store, const QString &parentKey)
{
    GridLayoutRecord::save(store, parentKey + QLatin1Char('\\') + objectName(), *this);
}

// Reads back from the same key that saveLayout writes.
void TreeList::loadLayout(RegistryStore &store, const QString &parentKey)
{
    GridLayoutRecord::load(store, parentKey + QLatin1Char('\\') + objectName(), *this);
}

QHeaderView *TreeList::layoutHeader() const
{
    return m_view->header();
}

QString TreeList::columnCaption(int column) const
{
    return m_model->headerData(column, Qt::Horizontal).toString();
}

// Returns 0 without a dataset; alignment is stored in the dataset, not in the view.
int TreeList::columnAlignment(int column) const
{
    return m_dataset ? m_dataset->columnAlignment(column) : 0;
}

void TreeList::setColumnAlignment(int column, int alignment)
{
    if (m_dataset)
        m_dataset->setColumnAlignment(column, alignment);
}

// Reads auto width back from section 0's resize mode, since setAutoWidth sets one mode for every
// section; an empty header reads as false.
bool TreeList::autoWidth() const
{
    return m_view->header()->count() > 0 &&
           m_view->header()->sectionResizeMode(0) == QHeaderView::Stretch;
}

void TreeList::setAutoWidth(bool on)
{
    m_view->header()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

// Auto height only turns on word wrap; rows still keep the delegate's fixed height.
void TreeList::setAutoHeight(bool on)
{
    m_autoHeight = on;
    m_view->setWordWrap(on);
}

int TreeList::rowHeight() const
{
    return DefaultRowHeight(m_view);
}

} // namespace widgets
