/*
 * Trash window: it lists deleted rows in a grid grouped by journal. The user checks rows by id in
 * the dataset's chosen set, and the checked rows are restored or purged through the home trash
 * functions. After a successful restore or purge the list is reloaded and catalogueChanged is
 * emitted. The commands are enabled only while the open query has rows.
 */
#include "f_Trash.h"

#include "Lending.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"

#include <QAction>
#include <QStatusBar>
#include <QToolBar>

TFormTrash::TFormTrash(db::Connection *connection, QWidget *parent)
    : THomeToolWindow(connection, QStringLiteral("Корзина"), parent)
{
    setObjectName(QStringLiteral("FormTrash"));
    m_grid->setObjectName(QStringLiteral("grdTrash"));
    resize(900, 500);
    m_dataset->setMode(2);
    actRefresh = makeAction("actRefresh", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F5));
    actCheck = makeAction("actCheck", QStringLiteral("Отметить"), QKeySequence(Qt::Key_Space));
    actCheckAll = makeAction("actCheckAll", QStringLiteral("Отметить все"),
                             QKeySequence(Qt::CTRL | Qt::Key_A));
    actRestore = makeAction("actRestore", QStringLiteral("Восстановить"),
                            QKeySequence(Qt::CTRL | Qt::Key_R));
    actRestoreTree = makeAction("actRestoreTree", QStringLiteral("Восстановить с подчинёнными"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    actPurge = makeAction("actPurge", QStringLiteral("Удалить навсегда"),
                          QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    QToolBar *bar = makeToolBar(QStringLiteral("Корзина"), {actRefresh, actCheck, actCheckAll});
    bar->addSeparator();
    bar->addActions({actRestore, actRestoreTree, actPurge});

    connect(actRefresh, &QAction::triggered, this, &TFormTrash::Refresh);
    connect(actCheck, &QAction::triggered, this, &TFormTrash::ToggleCurrent);
    connect(actCheckAll, &QAction::triggered, this, &TFormTrash::CheckAll);
    connect(actRestore, &QAction::triggered, this, [this] { Restore(false); });
    connect(actRestoreTree, &QAction::triggered, this, [this] { Restore(true); });
    connect(actPurge, &QAction::triggered, this, &TFormTrash::Purge);
    connect(m_grid, &widgets::GroupingGrid::currentRowChanged, this, &TFormTrash::updateActions);
    // Run once here so the commands match the grid before the first Refresh has listed anything.
    updateActions();
}

TFormTrash::~TFormTrash() = default;

void TFormTrash::Refresh()
{
    // Checks are cleared before reloading, since the ids of the old list may no longer be in the
    // trash.
    m_dataset->chosen().Clear();
    showRows([](db::Query &query) { home::OpenTrash(query); },
             {{"Journal", 150}, {"Caption", 360}, {"DateEdit", 160}, {"DeletedBy", 110}},
             "Journal");
    // Example: 4 listed rows give "Удалённых записей: 4"; no rows give "Корзина пуста".
    statusBar()->showMessage(
        m_dataset->rowCount() == 0
            ? QStringLiteral("Корзина пуста")
            : QStringLiteral("Удалённых записей: %1").arg(m_dataset->rowCount()));
    updateActions();
}

QList<home::TrashRow> TFormTrash::ChosenRows() const
{
    QList<home::TrashRow> rows;
    // Without an open query there are no rows to read, so the commands receive an empty list and
    // do nothing.
    if (!m_query->isOpen())
        return rows;
    TResultIDs &chosen = m_dataset->chosen();
    // Rows are walked in dataset order, so the result follows the listing, not the order in which
    // rows were checked.
    for (int row = 0; row < m_dataset->rowCount(); ++row)
        if (chosen.Contains(qint32(m_dataset->idAt(row))))
            rows.append(home::TrashRowOf(*m_query, row));
    if (rows.isEmpty() && m_grid->currentSourceRow() >= 0)
        rows.append(home::TrashRowOf(*m_query, m_grid->currentSourceRow()));
    return rows;
}

void TFormTrash::ToggleCurrent()
{
    const int row = m_grid->currentSourceRow();
    if (row < 0)
        return;
    const qint32 id = qint32(m_dataset->idAt(row));
    TResultIDs &chosen = m_dataset->chosen();
    if (chosen.Contains(id))
        chosen.Remove(id);
    else
        chosen.Add(id);
    // Tells the model this row's data changed, so the view shows the new checked state.
    m_dataset->rowChanged(row);
    // On to the next row, as a list of check marks is usually walked.
    if (row + 1 < m_dataset->rowCount())
        m_grid->setCurrentSourceRow(row + 1);
}

void TFormTrash::CheckAll()
{
    TResultIDs &chosen = m_dataset->chosen();
    // The command toggles. When every row is already checked it clears them all; otherwise it
    // checks every row. Example: 3 rows with 1 checked gives 1 ≠ 3, so all 3 become checked;
    // pressing again finds 3 = 3 and clears them.
    const bool all = chosen.GetCount() == m_dataset->rowCount();
    chosen.Clear();
    if (!all)
        for (int row = 0; row < m_dataset->rowCount(); ++row)
            chosen.Add(qint32(m_dataset->idAt(row)));
    // Every row is reported as changed, because any of them may have gained or lost its check.
    for (int row = 0; row < m_dataset->rowCount(); ++row)
        m_dataset->rowChanged(row);
}

void TFormTrash::Restore(bool withSubtrees)
{
    const QList<home::TrashRow> rows = ChosenRows();
    // With nothing chosen or no connection the command silently does nothing.
    if (rows.isEmpty() || !m_connection)
        return;
    try {
        WaitCursor wait;
        home::RestoreRows(*m_connection, rows, withSubtrees);
    } catch (const db::DbError &error) {
        // A restore that would give out an item twice is told in the catalogue's words, and any
        // other database error is shown as is. After any failure the list is not reloaded and the
        // checks stay.
        if (home::IsAlreadyGivenError(error))
            ShowWarning(home::AlreadyGivenMessage());
        else
            ShowError(error);
        return;
    } catch (const std::exception &error) {
        ShowError(error);
        return;
    }
    // Reached only on success. The reload also clears the checks.
    Refresh();
    emit catalogueChanged();
}

void TFormTrash::Purge()
{
    const QList<home::TrashRow> rows = ChosenRows();
    if (rows.isEmpty() || !m_connection)
        return;
    try {
        // The plan of what would be removed is built before asking. A failure to build it is
        // reported the same way as a failed purge.
        const QList<home::PurgeCount> plan = home::PurgePlan(*m_connection, rows);
        // Declining returns before any row is removed.
        if (!AskQuestion(home::PurgeQuestion(plan)))
            return;
        WaitCursor wait;
        home::PurgeRows(*m_connection, rows);
    } catch (const std::exception &error) {
        ShowError(error);
        return;
    }
    Refresh();
    emit catalogueChanged();
}

void TFormTrash::updateActions()
{
    // One test enables or disables all five row commands together. Refresh is always available.
    const bool any = m_query->isOpen() && m_dataset->rowCount() > 0;
    for (QAction *action : {actCheck, actCheckAll, actRestore, actRestoreTree, actPurge})
        action->setEnabled(any);
}
