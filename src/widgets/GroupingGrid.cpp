/*
 * A composite widget with one GroupingModel and one shared selection model, shown through a flat
 * view when nothing is grouped and through a GridView tree when something is. Only the view in
 * m_view holds the model; the other is detached, and the tree is destroyed on return to the flat
 * view. A search toolbar, the GroupPanel and a GridFooter surround the view and follow whichever
 * header is current. Grouping changes come from the panel, from header drags and from layout
 * loads, and updateGroupPanel switches the view before it refreshes the panel. The grid is its own
 * ILayoutTarget, and column settings and sorting act on the current header.
 */
#include "GroupingGrid.h"

#include "CellFormat.h"
#include "ColumnMime.h"
#include "DatasetModel.h"
#include "FlatGridView.h"
#include "GridBehaviour.h"
#include "GridDelegate.h"
#include "GridFinder.h"
#include "GridFooter.h"
#include "GridView.h"
#include "GroupPanel.h"
#include "GroupingModel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

namespace widgets {

// m_view starts as the flat view; m_tree stays null until grouping makes one.
GroupingGrid::GroupingGrid(QWidget *parent)
    : QWidget(parent), m_model(new GroupingModel(this)),
      m_selection(new QItemSelectionModel(m_model, this)), m_flat(new FlatGridView(this)),
      m_view(m_flat), m_panel(new GroupPanel(this)),
      m_footer(new GridFooter(m_flat->horizontalHeader(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildSearchBar();
    layout->addWidget(m_searchBar);
    layout->addWidget(m_panel);
    layout->addWidget(m_flat, 1);
    layout->addWidget(m_footer);

    // setUpView reads m_footer and m_viewSetup, so it runs only after both exist.
    setUpView(m_flat, m_flat->behaviour());
    attachModel(m_flat);
    // Section -1 leaves no column sorted at start.
    m_flat->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_footer->setModel(m_model);
    // Offsetting by the frame width lines the footer cells up with the header sections.
    m_footer->setLeftMargin(m_flat->frameWidth());
    connect(m_footer, &GridFooter::menuRequested, this,
            [this](int column, const QPoint &pos) { summaryMenuRequested(column, false, pos); });

    connect(m_panel, &GroupPanel::groupRequested, this,
            [this](int column, int level) { groupByColumn(column, level); });
    connect(m_model, &GroupingModel::groupingChanged, this, &GroupingGrid::updateGroupPanel);

    // With WidgetWithChildrenShortcut these keys work wherever focus is inside the grid, the
    // search edit included.
    auto *copy =
        new QShortcut(QKeySequence::Copy, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, &GroupingGrid::copySelection);
    auto *show = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, nullptr, nullptr,
                               Qt::WidgetWithChildrenShortcut);
    connect(show, &QShortcut::activated, this, &GroupingGrid::showSearchBar);
    auto *hide = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F), this, nullptr, nullptr,
                               Qt::WidgetWithChildrenShortcut);
    connect(hide, &QShortcut::activated, this, &GroupingGrid::hideSearchBar);
    auto *next = new QShortcut(QKeySequence(Qt::Key_F3), this, nullptr, nullptr,
                               Qt::WidgetWithChildrenShortcut);
    // F3 follows the upward check box, and Shift+F3 searches the other way.
    connect(next, &QShortcut::activated, this, [this] { findNext(m_upward->isChecked()); });
    auto *previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this, nullptr, nullptr,
                                   Qt::WidgetWithChildrenShortcut);
    connect(previous, &QShortcut::activated, this, [this] { findNext(!m_upward->isChecked()); });
    // Runs once at construction, so the panel shows its empty text from the start.
    updateGroupPanel();
}

void GroupingGrid::setUpView(QAbstractItemView *view, GridBehaviour *behaviour)
{
    // Each view gets its own delegate bound to its own behaviour.
    view->setItemDelegate(new GridDelegate(behaviour));
    // The grid sorts the model itself, so handing the model from one view to the other never
    // sorts it again.
    QHeaderView *header = columnHeaderOf(view);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorClearable(true);
    // The headers of both views connect here, and onSortIndicatorChanged filters them by sender.
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            &GroupingGrid::onSortIndicatorChanged);
    connect(behaviour, &GridBehaviour::rangeChanged, this, &GroupingGrid::onRangeChanged);
    connect(behaviour, &GridBehaviour::footerMenuRequested, this,
            [this](const QModelIndex &cell, const QPoint &pos) {
                summaryMenuRequested(cell.column(), true, pos);
            });
    // Horizontal scrolling repaints the footer so its texts follow the sections.
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // Group and footer rows map to -1 and emit nothing.
        const int row = m_model->sourceRow(index);
        if (row >= 0)
            emit rowActivated(row);
    });
    // The filter turns header drags into grouping and takes drops from the panel.
    header->viewport()->installEventFilter(this);
    header->viewport()->setAcceptDrops(true);
    if (m_viewSetup)
        m_viewSetup(view);
}

GridView *GroupingGrid::makeTree()
{
    auto *tree = new GridView(this);
    tree->hide();
    // The tree goes right after the flat view with the same stretch and stays hidden until
    // showView shows it.
    static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->indexOf(m_flat) + 1, tree, 1);
    setUpView(tree, tree->behaviour());
    // A new tree takes the row height already set on the grid.
    static_cast<GridDelegate *>(tree->itemDelegate())->setRowHeight(m_rowHeight);
    return tree;
}

void GroupingGrid::dropTree()
{
    // A tree keeps the capacity of its item list for good, so a flat grid keeps no tree.
    // Inside an event of the tree's own header it goes once that event is over.
    GridView *tree = std::exchange(m_tree, nullptr);
    // When the drop handler in eventFilter is running, the tree's header is still delivering that
    // event, so deletion waits for the event loop.
    if (m_inHeaderEvent)
        tree->deleteLater();
    else
        delete tree;
}

void GroupingGrid::setViewSetup(std::function<void(QAbstractItemView *)> setup)
{
    m_viewSetup = std::move(setup);
    if (!m_viewSetup)
        return;
    // A new setup is applied at once to existing views, and setUpView applies it to views made
    // later.
    for (QAbstractItemView *view : views())
        m_viewSetup(view);
}

void GroupingGrid::attachModel(QAbstractItemView *view)
{
    // setModel gives the view its own selection model; both that one and any earlier view-owned
    // one are discarded for the shared m_selection, so the current cell survives a switch.
    QItemSelectionModel *unused = view->selectionModel();
    view->setModel(m_model);
    QItemSelectionModel *created = view->selectionModel();
    view->setSelectionModel(m_selection);
    for (QItemSelectionModel *own : {unused, created})
        if (own && own != m_selection && own->parent() == view)
            own->deleteLater();
}

void GroupingGrid::detachModel(QAbstractItemView *view)
{
    // A view without the model keeps nothing per row.
    view->setModel(nullptr);
}

void GroupingGrid::showView(bool grouped)
{
    // Nothing happens when the requested kind of view is already shown.
    if (grouped == (m_view == m_tree))
        return;
    if (grouped)
        m_tree = makeTree();
    QAbstractItemView *next = grouped ? static_cast<QAbstractItemView *>(m_tree) : m_flat;
    QAbstractItemView *previous = m_view;
    const bool focused = previous->hasFocus();
    // cells() still points at the old view here, so its range is cleared before the switch.
    cells()->clearRange();
    // Widths, order and visibility pass to the new header as saved header state.
    const QByteArray columns = header()->saveState();
    // m_switching keeps onSortIndicatorChanged from sorting again when the restored state sets the
    // indicator.
    m_switching = true;
    attachModel(next);
    columnHeaderOf(next)->restoreState(columns);
    m_switching = false;
    // Word wrap belongs to each view, so the new view takes the auto-height setting.
    if (auto *tree = qobject_cast<QTreeView *>(next))
        tree->setWordWrap(m_autoHeight);
    else
        m_flat->setWordWrap(m_autoHeight);
    m_view = next;
    m_footer->setHeader(header());
    next->show();
    previous->hide();
    // Detaching only after the new view shows leaves the old view no rows to keep.
    detachModel(previous);
    if (previous == m_tree)
        dropTree();
    if (focused)
        next->setFocus();
    // The shared selection still holds the current cell, so the new view scrolls to it.
    if (m_selection->currentIndex().isValid())
        next->scrollTo(m_selection->currentIndex());
}

GroupingGrid::~GroupingGrid() = default;

void GroupingGrid::buildSearchBar()
{
    m_searchBar = new QToolBar(QStringLiteral("Панель поиска"), this);
    m_searchEdit = new QLineEdit(m_searchBar);
    m_searchEdit->setFixedWidth(100);
    m_searchBar->addWidget(m_searchEdit);
    // Find starts at the first cell, while Find next continues from the current one.
    m_searchBar->addAction(QStringLiteral("Найти"), this, [this] {
        find(m_searchEdit->text(), m_byColumn->isChecked(), m_upward->isChecked(), true);
    });
    m_searchBar->addAction(QStringLiteral("Найти далее"), this,
                           [this] { findNext(m_upward->isChecked()); });
    m_searchBar->addSeparator();
    m_byColumn = m_searchBar->addAction(QStringLiteral("По колонке"));
    m_byColumn->setCheckable(true);
    m_upward = m_searchBar->addAction(QStringLiteral("Искать вверх"));
    m_upward->setCheckable(true);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this] {
        find(m_searchEdit->text(), m_byColumn->isChecked(), m_upward->isChecked(), true);
    });
    m_searchBar->hide();
}

void GroupingGrid::setDataset(DatasetModel *dataset)
{
    m_dataset = dataset;
    m_model->setSourceModel(dataset);
    // A model may already be grouped, so the right view is chosen before the widths go to its
    // header.
    showView(!m_model->groupColumns().isEmpty());
    applyDefaultWidths();
    updateGroupPanel();
}

void GroupingGrid::applyDefaultWidths()
{
    // Every column gets 150 pixels, replacing any earlier width.
    for (int column = 0; column < m_model->columnCount(); ++column)
        header()->resizeSection(column, 150);
}

void GroupingGrid::refresh(qint64 id)
{
    // The focused column is remembered so it survives the refresh.
    const int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    const int columns = m_model->columnCount();
    cells()->clearRange();
    m_dataset->refresh();
    // Widths reset only when the column count changes, so a refresh with the same columns keeps
    // the user's widths.
    if (m_model->columnCount() != columns)
        applyDefaultWidths();
    // With no id, or with an id that has gone, the first row becomes current.
    if (id < 0 || !locateId(id)) {
        if (m_model->rowCount() > 0)
            m_view->setCurrentIndex(m_model->index(0, 0));
        return;
    }
    // locateId has already moved to the row, and this repeats the move with the remembered column.
    setCurrentSourceRow(currentSourceRow(), column);
}

int GroupingGrid::currentSourceRow() const
{
    return m_model->sourceRow(m_view->currentIndex());
}

qint64 GroupingGrid::currentId() const
{
    return m_dataset ? m_dataset->idAt(currentSourceRow()) : -1;
}

bool GroupingGrid::locateId(qint64 id)
{
    const int row = m_dataset ? m_dataset->rowOfId(id) : -1;
    if (row < 0)
        return false;
    setCurrentSourceRow(row);
    return true;
}

void GroupingGrid::setCurrentSourceRow(int row, int column)
{
    // A negative column keeps the current column, or column 0 when there is none.
    if (column < 0)
        column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    const QModelIndex index = m_model->indexOfSourceRow(row, column);
    // In the tree every ancestor group is expanded first so the row is visible.
    if (m_view == m_tree)
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            m_tree->expand(p);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

void GroupingGrid::groupByColumn(int column, int level)
{
    // The current row is kept by id because grouping rebuilds the model's rows.
    const qint64 id = currentId();
    const int focused = m_view->currentIndex().column();
    m_model->addGroupColumn(column, level);
    relocate(id, focused);
}

void GroupingGrid::relocate(qint64 id, int column)
{
    const int row = m_dataset && id >= 0 ? m_dataset->rowOfId(id) : -1;
    if (row >= 0)
        setCurrentSourceRow(row, column);
}

void GroupingGrid::ungroupColumn(int column)
{
    const qint64 id = currentId();
    const int focused = m_view->currentIndex().column();
    // Removing the only grouping column switches to the flat view first, before the model leaves
    // grouping.
    if (m_model->groupColumns() == QList<int>{column})
        showFlatBeforeUngrouping();
    m_model->removeGroupColumn(column);
    relocate(id, focused);
}

QList<int> GroupingGrid::groupColumns() const
{
    return m_model->groupColumns();
}

void GroupingGrid::setGroupColumns(const QList<int> &columns)
{
    const int count = m_dataset ? m_dataset->columnCount() : 0;
    // If no listed column is in range the result is no grouping, so the flat view comes first.
    if (std::none_of(columns.begin(), columns.end(),
                     [count](int column) { return column >= 0 && column < count; }))
        showFlatBeforeUngrouping();
    m_model->setGroupColumns(columns);
}

void GroupingGrid::showFlatBeforeUngrouping()
{
    // The tree must never lay out the flat rows: it would keep an item for each of them
    // (and its list keeps that capacity even when emptied).
    if (m_dataset)
        showView(false);
}

void GroupingGrid::updateGroupPanel()
{
    // Grouping changes the view before anyone goes to a row again.
    if (m_dataset)
        showView(!m_model->groupColumns().isEmpty());
    // Captions come from the model's header data in grouping order, outermost first.
    QStringList captions;
    for (int column : m_model->groupColumns())
        captions << columnCaption(column);
    m_panel->setColumns(m_model->groupColumns(), captions);
    emit groupingChanged();
}

void GroupingGrid::setGroupPanelVisible(bool on)
{
    m_panel->setVisible(on);
}

bool GroupingGrid::groupPanelVisible() const
{
    // isHidden is used rather than isVisible, so the answer still holds while the grid itself is
    // hidden.
    return !m_panel->isHidden();
}

QString GroupingGrid::groupPanelText() const
{
    return m_panel->text();
}

void GroupingGrid::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}

bool GroupingGrid::footerVisible() const
{
    return !m_footer->isHidden();
}

void GroupingGrid::setGroupFootersVisible(bool on)
{
    m_model->setShowGroupFooters(on);
}

bool GroupingGrid::groupFootersVisible() const
{
    return m_model->showGroupFooters();
}

SummaryType GroupingGrid::footerSummary(int column) const
{
    return m_model->footerSummary(column);
}

void GroupingGrid::setFooterSummary(int column, SummaryType type)
{
    // The wait cursor covers the model's recomputation of the summaries.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_model->setFooterSummary(column, type);
    m_footer->update();
    QApplication::restoreOverrideCursor();
}

SummaryType GroupingGrid::groupSummary(int column) const
{
    return m_model->groupSummary(column);
}

void GroupingGrid::setGroupSummary(int column, SummaryType type)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_model->setGroupSummary(column, type);
    // Group summaries are drawn in the view's rows, so the viewport repaints rather than the
    // footer.
    m_view->viewport()->update();
    QApplication::restoreOverrideCursor();
}

QString GroupingGrid::footerText(int column) const
{
    return m_model->footerText(column);
}

QMenu *GroupingGrid::footerMenu(int column, bool forGroup)
{
    // Numeric functions are enabled only for an in-range numeric dataset column.
    const bool numeric = m_dataset && column >= 0 && column < m_dataset->columnCount() &&
                         m_dataset->isNumeric(column);
    const SummaryType current = forGroup ? groupSummary(column) : footerSummary(column);
    return makeSummaryMenu(this, numeric, current, [this, column, forGroup](SummaryType type) {
        if (forGroup)
            setGroupSummary(column, type);
        else
            setFooterSummary(column, type);
    });
}

void GroupingGrid::setSummaryMenuHandler(SummaryMenuHandler handler)
{
    m_summaryMenuHandler = std::move(handler);
}

void GroupingGrid::summaryMenuRequested(int column, bool forGroup, const QPoint &globalPos)
{
    // The lambda is called, if at all, within this call, so its captures by reference are still
    // valid.
    requestSummaryMenu(m_view, column, forGroup, globalPos, m_summaryMenuHandler,
                       [&] { return footerMenu(column, forGroup); });
}

void GroupingGrid::expandAll()
{
    // The flat view has no groups to expand or collapse.
    if (m_view == m_tree)
        m_tree->expandAll();
}

void GroupingGrid::collapseAll()
{
    if (m_view == m_tree)
        m_tree->collapseAll();
}

void GroupingGrid::setColumnVisible(int column, bool visible)
{
    header()->setSectionHidden(column, !visible);
}

bool GroupingGrid::isColumnVisible(int column) const
{
    return !header()->isSectionHidden(column);
}

void GroupingGrid::setColumnWidth(int column, int width)
{
    header()->resizeSection(column, width);
}

int GroupingGrid::columnWidth(int column) const
{
    return header()->sectionSize(column);
}

void GroupingGrid::moveColumn(int column, int position)
{
    header()->moveSection(header()->visualIndex(column), position);
}

int GroupingGrid::columnPosition(int column) const
{
    return header()->visualIndex(column);
}

void GroupingGrid::bestFit()
{
    // Hidden columns keep their width.
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (!header()->isSectionHidden(column))
            m_view == m_tree ? m_tree->resizeColumnToContents(column)
                             : m_flat->resizeColumnToContents(column);
}

void GroupingGrid::setFixedColumns(const QList<int> &columns)
{
    m_fixed = columns;
    for (int column : columns) {
        // Fixed columns are hidden and moved to the end, and the layout record skips them through
        // isFixedColumn.
        header()->setSectionHidden(column, true);
        moveColumn(column, header()->count() - 1);
    }
}

double GroupingGrid::rangeSum() const
{
    return cells()->rangeSum();
}

QString GroupingGrid::statusText() const
{
    const double sum = rangeSum();
    // A zero sum gives an empty status text.
    if (sum == 0)
        return {};
    return QStringLiteral("Сумма: ") + CellFormat::formatNumber(sum, CellFormat::kNumberFormat);
}

void GroupingGrid::onRangeChanged()
{
    emit rangeSumChanged(rangeSum());
    emit statusTextChanged(statusText());
    emit currentRowChanged(currentSourceRow());
}

QString GroupingGrid::selectionText() const
{
    QString text;
    // Every line ends with CR LF, the last one included.
    for (const QString &line : cells()->selectionLines())
        text += line + QStringLiteral("\r\n");
    return text;
}

void GroupingGrid::copySelection()
{
    QApplication::clipboard()->setText(selectionText());
}

bool GroupingGrid::find(const QString &text, bool byColumn, bool upward, bool fromStart)
{
    return GridFinder::find(m_view, header(), text, byColumn, upward, fromStart);
}

bool GroupingGrid::findNext(bool upward)
{
    return find(m_searchEdit->text(), m_byColumn->isChecked(), upward, false);
}

void GroupingGrid::showSearchBar()
{
    m_searchBar->show();
    m_searchEdit->setFocus();
}

void GroupingGrid::hideSearchBar()
{
    m_searchBar->hide();
}

bool GroupingGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only the current view's header is handled; events for the other view's header fall through.
    QHeaderView *header = this->header();
    if (watched != header->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left press arms a drag, and any other button clears it.
        m_dragColumn = mouse->button() == Qt::LeftButton
                           ? header->logicalIndexAt(mouse->position().toPoint())
                           : -1;
        m_dragStart = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        // Leaving the header upwards turns the column move into a drag to the group panel.
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The drag starts once the pointer is higher above the header than the drag distance, and
        // only while the panel is visible.
        if (m_dragColumn >= 0 && (mouse->buttons() & Qt::LeftButton) &&
            mouse->position().y() < -QApplication::startDragDistance() && groupPanelVisible()) {
            const int column = m_dragColumn;
            m_dragColumn = -1;
            // The header may already be moving the section under the pointer: bring its
            // target back to where the drag began so that releasing moves nothing.
            QMouseEvent back(QEvent::MouseMove, m_dragStart,
                             header->viewport()->mapToGlobal(m_dragStart), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &back);
            // A synthetic release at the start point ends the header's own section move before the
            // drag loop begins.
            QMouseEvent release(QEvent::MouseButtonRelease, m_dragStart,
                                header->viewport()->mapToGlobal(m_dragStart), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &release);
            auto *drag = new QDrag(this);
            drag->setMimeData(columnMime(column));
            // exec blocks until the drop, and a drop on the panel emits groupRequested.
            drag->exec(Qt::MoveAction);
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const int column = columnOfMime(drag->mimeData());
        // Only grouped columns are accepted, so the header takes a drop only from a panel button.
        if (column >= 0 && m_model->groupColumns().contains(column)) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const int column = columnOfMime(drop->mimeData());
        if (column >= 0) {
            drop->acceptProposedAction();
            // The flag lets dropTree defer deleting a tree whose header is delivering this event.
            m_inHeaderEvent = true;
            ungroupColumn(column);
            m_inHeaderEvent = false;
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void GroupingGrid::saveLayout(RegistryStore &store, const QString &parentKey)
{
    // The key is the parent key, a backslash and the object name, so each grid needs its own
    // object name to keep its own record.
    GridLayoutRecord::save(store, parentKey + QLatin1Char('\\') + objectName(), *this);
}

void GroupingGrid::loadLayout(RegistryStore &store, const QString &parentKey)
{
    GridLayoutRecord::load(store, parentKey + QLatin1Char('\\') + objectName(), *this);
    // Brings the view and the panel in line with the grouping the load set.
    updateGroupPanel();
}

QHeaderView *GroupingGrid::layoutHeader() const
{
    return header();
}

QString GroupingGrid::columnCaption(int column) const
{
    return m_model->headerData(column, Qt::Horizontal).toString();
}

int GroupingGrid::columnAlignment(int column) const
{
    return m_dataset ? m_dataset->columnAlignment(column) : 0;
}

void GroupingGrid::setColumnAlignment(int column, int alignment)
{
    if (m_dataset)
        m_dataset->setColumnAlignment(column, alignment);
}

bool GroupingGrid::autoWidth() const
{
    // Auto width is read from section 0 alone, since setAutoWidth sets every section at once.
    return header()->count() > 0 && header()->sectionResizeMode(0) == QHeaderView::Stretch;
}

void GroupingGrid::setAutoWidth(bool on)
{
    header()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void GroupingGrid::setAutoHeight(bool on)
{
    m_autoHeight = on;
    if (m_tree)
        m_tree->setWordWrap(on);
    m_flat->setWordWrap(on);
    // doItemsLayout lays the rows out again at once with the new wrapping.
    m_view->doItemsLayout();
}

int GroupingGrid::rowHeight() const
{
    auto *delegate = static_cast<GridDelegate *>(m_view->itemDelegate());
    // A delegate height of 0 or less means the view's default height.
    return delegate->rowHeight() > 0 ? delegate->rowHeight() : DefaultRowHeight(m_view);
}

void GroupingGrid::setRowHeight(int height)
{
    m_rowHeight = height;
    // Every existing view's delegate takes the height, and makeTree passes m_rowHeight to a later
    // tree.
    for (QAbstractItemView *view : views())
        static_cast<GridDelegate *>(view->itemDelegate())->setRowHeight(height);
    m_flat->setRowHeight(height);
    m_view->doItemsLayout();
}

int GroupingGrid::sortColumn() const
{
    return m_model->sortColumn();
}

Qt::SortOrder GroupingGrid::sortOrder() const
{
    return m_model->sortOrder();
}

void GroupingGrid::setSort(int column, Qt::SortOrder order)
{
    QHeaderView *header = this->header();
    // An indicator that already shows this sort emits no signal, so then the model is sorted
    // directly.
    if (header->sortIndicatorSection() != column || header->sortIndicatorOrder() != order)
        header->setSortIndicator(column, order); // onSortIndicatorChanged sorts the model
    else
        m_model->sort(column, order);
}

void GroupingGrid::sortByColumn(int column, Qt::SortOrder order)
{
    setSort(column, order);
}

void GroupingGrid::onSortIndicatorChanged(int column, Qt::SortOrder order)
{
    // Sorting follows only the current header, and never while showView is restoring header state.
    if (!m_switching && sender() == header())
        m_model->sort(column, order);
}

QHeaderView *GroupingGrid::header() const
{
    return columnHeaderOf(m_view);
}

GridBehaviour *GroupingGrid::cells() const
{
    // The cell range lives in the current view's behaviour.
    return m_view == m_tree ? m_tree->behaviour() : m_flat->behaviour();
}

bool GroupingGrid::isFlat() const
{
    return m_view == m_flat;
}

QList<QAbstractItemView *> GroupingGrid::views() const
{
    if (m_tree)
        return {m_flat, m_tree};
    return {m_flat};
}

QModelIndex GroupingGrid::indexBelow(const QModelIndex &index) const
{
    if (m_view == m_tree)
        return m_tree->indexBelow(index);
    // In the flat view the row below in the same column; past the last row the sibling is invalid.
    return index.isValid() ? index.sibling(index.row() + 1, index.column()) : QModelIndex();
}

QModelIndex GroupingGrid::indexAbove(const QModelIndex &index) const
{
    if (m_view == m_tree)
        return m_tree->indexAbove(index);
    return index.isValid() ? index.sibling(index.row() - 1, index.column()) : QModelIndex();
}

} // namespace widgets
