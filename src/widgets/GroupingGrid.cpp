#include "GroupingGrid.h"

#include "CellFormat.h"
#include "ColumnMime.h"
#include "DatasetModel.h"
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
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace widgets {

GroupingGrid::GroupingGrid(QWidget *parent)
    : QWidget(parent), m_model(new GroupingModel(this)), m_view(new GridView(this)),
      m_panel(new GroupPanel(this)), m_footer(new GridFooter(m_view->header(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildSearchBar();
    layout->addWidget(m_searchBar);
    layout->addWidget(m_panel);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    m_view->setItemDelegate(new GridDelegate(m_view));
    m_view->setModel(m_model);
    m_view->setSortingEnabled(true);
    m_view->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->header()->setSortIndicatorClearable(true);
    m_footer->setModel(m_model);
    m_footer->setLeftMargin(m_view->frameWidth());

    connect(m_panel, &GroupPanel::groupRequested, this,
            [this](int column, int level) { groupByColumn(column, level); });
    connect(m_model, &GroupingModel::groupingChanged, this, &GroupingGrid::updateGroupPanel);
    connect(m_view, &GridView::rangeChanged, this, &GroupingGrid::onRangeChanged);
    connect(m_view, &GridView::footerMenuRequested, this,
            [this](const QModelIndex &cell, const QPoint &pos) {
                footerMenu(cell.column(), true)->popup(pos);
            });
    connect(m_footer, &GridFooter::menuRequested, this,
            [this](int column, const QPoint &pos) { footerMenu(column, false)->popup(pos); });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        const int row = m_model->sourceRow(index);
        if (row >= 0)
            emit rowActivated(row);
    });
    m_view->header()->viewport()->installEventFilter(this);
    m_view->header()->viewport()->setAcceptDrops(true);

    auto *copy =
        new QShortcut(QKeySequence::Copy, m_view, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, &GroupingGrid::copySelection);
    auto *show = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, nullptr, nullptr,
                               Qt::WidgetWithChildrenShortcut);
    connect(show, &QShortcut::activated, this, &GroupingGrid::showSearchBar);
    auto *hide = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F), this, nullptr, nullptr,
                               Qt::WidgetWithChildrenShortcut);
    connect(hide, &QShortcut::activated, this, &GroupingGrid::hideSearchBar);
    auto *next = new QShortcut(QKeySequence(Qt::Key_F3), this, nullptr, nullptr,
                               Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [this] { findNext(m_upward->isChecked()); });
    auto *previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this, nullptr, nullptr,
                                   Qt::WidgetWithChildrenShortcut);
    connect(previous, &QShortcut::activated, this, [this] { findNext(!m_upward->isChecked()); });
    updateGroupPanel();
}

GroupingGrid::~GroupingGrid() = default;

void GroupingGrid::buildSearchBar()
{
    m_searchBar = new QToolBar(QStringLiteral("Панель поиска"), this);
    m_searchEdit = new QLineEdit(m_searchBar);
    m_searchEdit->setFixedWidth(100);
    m_searchBar->addWidget(m_searchEdit);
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
    applyDefaultWidths();
    updateGroupPanel();
}

void GroupingGrid::applyDefaultWidths()
{
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_view->header()->resizeSection(column, 150);
}

void GroupingGrid::refresh(qint64 id)
{
    const int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    const int columns = m_model->columnCount();
    m_view->clearRange();
    m_dataset->refresh();
    if (m_model->columnCount() != columns)
        applyDefaultWidths();
    if (id < 0 || !locateId(id)) {
        if (m_model->rowCount() > 0)
            m_view->setCurrentIndex(m_model->index(0, 0));
        return;
    }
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
    if (column < 0)
        column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    const QModelIndex index = m_model->indexOfSourceRow(row, column);
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        m_view->expand(p);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

void GroupingGrid::groupByColumn(int column, int level)
{
    const qint64 id = currentId();
    m_model->addGroupColumn(column, level);
    if (id >= 0)
        locateId(id);
}

void GroupingGrid::ungroupColumn(int column)
{
    const qint64 id = currentId();
    m_model->removeGroupColumn(column);
    if (id >= 0)
        locateId(id);
}

QList<int> GroupingGrid::groupColumns() const
{
    return m_model->groupColumns();
}

void GroupingGrid::setGroupColumns(const QList<int> &columns)
{
    m_model->setGroupColumns(columns);
}

void GroupingGrid::updateGroupPanel()
{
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
    m_view->viewport()->update();
    QApplication::restoreOverrideCursor();
}

QString GroupingGrid::footerText(int column) const
{
    return m_model->footerText(column);
}

QMenu *GroupingGrid::footerMenu(int column, bool forGroup)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool numeric = m_dataset && column >= 0 && column < m_dataset->columnCount() &&
                         m_dataset->isNumeric(column);
    const SummaryType current = forGroup ? groupSummary(column) : footerSummary(column);
    const std::pair<const char *, SummaryType> items[] = {
        {"Сумма", SummaryType::Sum},        {"Среднее", SummaryType::Average},
        {"Максимум", SummaryType::Max},     {"Минимум", SummaryType::Min},
        {"Количество", SummaryType::Count}, {"Нет", SummaryType::None}};
    for (const auto &[caption, type] : items) {
        QAction *action = menu->addAction(QString::fromUtf8(caption));
        action->setCheckable(true);
        action->setChecked(type == current);
        action->setEnabled(numeric || type == SummaryType::Count || type == SummaryType::None);
        connect(action, &QAction::triggered, this, [this, column, forGroup, t = type] {
            if (forGroup)
                setGroupSummary(column, t);
            else
                setFooterSummary(column, t);
        });
    }
    return menu;
}

void GroupingGrid::expandAll()
{
    m_view->expandAll();
}

void GroupingGrid::collapseAll()
{
    m_view->collapseAll();
}

void GroupingGrid::setColumnVisible(int column, bool visible)
{
    m_view->header()->setSectionHidden(column, !visible);
}

bool GroupingGrid::isColumnVisible(int column) const
{
    return !m_view->header()->isSectionHidden(column);
}

void GroupingGrid::setColumnWidth(int column, int width)
{
    m_view->header()->resizeSection(column, width);
}

int GroupingGrid::columnWidth(int column) const
{
    return m_view->header()->sectionSize(column);
}

void GroupingGrid::moveColumn(int column, int position)
{
    m_view->header()->moveSection(m_view->header()->visualIndex(column), position);
}

int GroupingGrid::columnPosition(int column) const
{
    return m_view->header()->visualIndex(column);
}

void GroupingGrid::bestFit()
{
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (!m_view->header()->isSectionHidden(column))
            m_view->resizeColumnToContents(column);
}

void GroupingGrid::setFixedColumns(const QList<int> &columns)
{
    m_fixed = columns;
    for (int column : columns) {
        m_view->header()->setSectionHidden(column, true);
        moveColumn(column, m_view->header()->count() - 1);
    }
}

double GroupingGrid::rangeSum() const
{
    return m_view->rangeSum();
}

QString GroupingGrid::statusText() const
{
    const double sum = rangeSum();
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
    for (const QString &line : m_view->selectionLines())
        text += line + QStringLiteral("\r\n");
    return text;
}

void GroupingGrid::copySelection()
{
    QApplication::clipboard()->setText(selectionText());
}

bool GroupingGrid::find(const QString &text, bool byColumn, bool upward, bool fromStart)
{
    return GridFinder::find(m_view, text, byColumn, upward, fromStart);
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
    QHeaderView *header = m_view->header();
    if (watched != header->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_dragColumn = mouse->button() == Qt::LeftButton
                           ? header->logicalIndexAt(mouse->position().toPoint())
                           : -1;
        m_dragStart = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        // Leaving the header upwards turns the column move into a drag to the group panel.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragColumn >= 0 && (mouse->buttons() & Qt::LeftButton) &&
            mouse->position().y() < -QApplication::startDragDistance() && groupPanelVisible()) {
            const int column = m_dragColumn;
            m_dragColumn = -1;
            QMouseEvent release(QEvent::MouseButtonRelease, m_dragStart,
                                header->viewport()->mapToGlobal(m_dragStart), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &release);
            auto *drag = new QDrag(this);
            drag->setMimeData(columnMime(column));
            drag->exec(Qt::MoveAction);
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const int column = columnOfMime(drag->mimeData());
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
            ungroupColumn(column);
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
    GridLayoutRecord::save(store, parentKey + QLatin1Char('\\') + objectName(), *this);
}

void GroupingGrid::loadLayout(RegistryStore &store, const QString &parentKey)
{
    GridLayoutRecord::load(store, parentKey + QLatin1Char('\\') + objectName(), *this);
    updateGroupPanel();
}

QHeaderView *GroupingGrid::layoutHeader() const
{
    return m_view->header();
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
    return m_view->header()->count() > 0 &&
           m_view->header()->sectionResizeMode(0) == QHeaderView::Stretch;
}

void GroupingGrid::setAutoWidth(bool on)
{
    m_view->header()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void GroupingGrid::setAutoHeight(bool on)
{
    m_autoHeight = on;
    m_view->setWordWrap(on);
}

int GroupingGrid::rowHeight() const
{
    auto *delegate = static_cast<GridDelegate *>(m_view->itemDelegate());
    return delegate->rowHeight() > 0 ? delegate->rowHeight() : m_view->fontMetrics().height() + 4;
}

void GroupingGrid::setRowHeight(int height)
{
    static_cast<GridDelegate *>(m_view->itemDelegate())->setRowHeight(height);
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
    QHeaderView *header = m_view->header();
    if (header->sortIndicatorSection() != column || header->sortIndicatorOrder() != order)
        header->setSortIndicator(column, order); // the view sorts the model
    else
        m_model->sort(column, order);
}

} // namespace widgets
