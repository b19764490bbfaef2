/*
 * Base of the catalogue's tool windows. It owns one query, wraps it in a dataset model shown by a
 * grouping grid, and gives subclasses helpers to make actions and a text-only toolbar and to
 * reload the rows. showRows keeps the current row across reloads by its id. The grid's grouping
 * and column widths are set only on the first open that succeeds.
 */
#include "f_ToolWindow.h"

#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"

#include <QAction>
#include <QStatusBar>
#include <QToolBar>

THomeToolWindow::THomeToolWindow(db::Connection *connection, const QString &title, QWidget *parent)
    : QMainWindow(parent), m_connection(connection),
      m_query(std::make_unique<db::Query>(connection))
{
    setWindowTitle(title);
    m_dataset = new widgets::DatasetModel(this);
    m_grid = new widgets::GroupingGrid(this);
    m_grid->setFooterVisible(false);
    setCentralWidget(m_grid);
    // Called for its side effect: Qt creates the status bar on this first call, so subclasses can
    // write messages to it at once.
    statusBar();
}

THomeToolWindow::~THomeToolWindow() = default;

QAction *THomeToolWindow::makeAction(const char *name, const QString &caption,
                                     const QKeySequence &keys)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window is what makes its shortcut work, even while it sits on no
    // menu or toolbar.
    addAction(action);
    return action;
}

QAction *THomeToolWindow::makeGridAction(const char *name, const QString &caption,
                                         const QList<QKeySequence> &keys)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_grid->addAction(action);
    return action;
}

QToolBar *THomeToolWindow::makeToolBar(const QString &name, const QList<QAction *> &actions)
{
    auto *bar = addToolBar(name);
    // The bar's object name is built from the window's current object name, so a subclass must
    // call setObjectName before this, as TFormTrash does.
    bar->setObjectName(QStringLiteral("tb") + objectName());
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions(actions);
    return bar;
}

bool THomeToolWindow::showRows(const std::function<void(db::Query &)> &open,
                               const ColumnWidths &widths, const char *groupField)
{
    // The current row's id is saved before the query is reopened, but only when the grid already
    // shows an open query. Otherwise it is -1.
    const qint64 id = m_query->isOpen() && m_grid->dataset() ? m_grid->currentId() : -1;
    bool opened = true;
    try {
        WaitCursor wait;
        open(*m_query);
    } catch (const std::exception &error) {
        m_query->close();
        ShowError(error);
        opened = false;
    }
    m_dataset->setQuery(m_query.get());
    if (!m_grid->dataset())
        m_grid->setDataset(m_dataset);
    // m_laidOut is set only when a query has actually opened, so a failed first open leaves the
    // layout to the next successful one.
    if (!m_laidOut && m_query->isOpen()) {
        m_laidOut = true;
        if (groupField)
            if (const int column = m_dataset->columnOfField(QLatin1String(groupField)); column >= 0)
                m_grid->setGroupColumns({column});
        // Room for whole names and dates; the grid's default widths cut them in the middle.
        for (const auto &[field, width] : widths)
            if (const int column = m_dataset->columnOfField(QLatin1String(field)); column >= 0)
                m_grid->setColumnWidth(column, width);
    }
    // The saved id is handed back to the grid. If no row ends up current and there are rows, the
    // first row is made current just below.
    m_grid->refresh(id);
    m_grid->expandAll();
    if (m_grid->currentSourceRow() < 0 && m_dataset->rowCount() > 0)
        m_grid->setCurrentSourceRow(0);
    return opened;
}
