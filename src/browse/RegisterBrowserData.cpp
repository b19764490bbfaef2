// Opening, refreshing and changing the rows of a register browser.
#include "attach/f_SelectIdLink.h"
#include "attach/fr_SelectLink.h"
#include "edit/EditController.h"
#include "edit/EditFormGenerator.h"
#include "edit/IEditForm.h"
#include "edit/f_EditTemplate.h"
#include "f_RegisterBrowserBase.h"
#include "filter/fr_QuickLinkFilter.h"
#include "meta/MetaColumn.h"
#include "meta/MetaTable.h"
#include "meta/SqlText.h"
#include "platform/db/Atomic.h"
#include "platform/db/BackgroundRead.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/messages/Messages.h"
#include "platform/ui/DialogRunner.h"
#include "register/RegisterQuery.h"
#include "rights/RightConstraints.h"
#include "shell/ConnectInfo.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingModel.h"

#include <QDateTime>
#include <QDialog>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QTreeView>

namespace {

// Disables the grid for the span of a scope so that it repaints once, also on failure.
class ControlsDisabled {
public:
    // When grid is null, m_widget stays null and neither the constructor nor the destructor
    // touches any widget.
    explicit ControlsDisabled(IBrowseGrid *grid) : m_widget(grid ? grid->widget() : nullptr)
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(false);
    }
    // Runs on normal scope exit and also during stack unwinding, so an open that throws still
    // leaves the grid updating again.
    ~ControlsDisabled()
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(true);
    }

private:
    QWidget *m_widget;
};

} // namespace

// Hands prefetched rows from a background read to the query when there are any; otherwise it may
// open only the first screen. After that it runs the statement on RegisterQuery.
void TFormRegisterBrowserBase::openStripped(const QString &sql)
{
    if (Register().NeedPrepare())
        SetPrepareLock(true);
    RegisterQuery->setParamCheck(false);
    // Comments are stripped before any text is appended, so the order clause below cannot end up
    // inside a trailing comment.
    QString text = StripComments(sql);
    // The file gives the rows in the order they were added; the server keeps no order (a
    // changed row moves), so it is asked for the same one.
    db::Connection *connection = RegisterQuery->connection();
    const QString alias = mainAlias();
    // The clause is added only for a server connection with a known alias; with alias "r" it is "
    // order by r.[id]".
    if (connection && !alias.isEmpty() && connection->isServer())
        text += CRLF + QStringLiteral(" order by ") + alias + QStringLiteral(".[id]");
    if (m_fullRead) {
        // The rows read ahead are taken when this is still the statement they were read for.
        if (m_fullRead->sql() == text)
            RegisterQuery->setPrefetched(m_fullRead->take());
        // The background read is dropped whether or not its rows were used, so a later Refresh
        // never takes stale rows.
        m_fullRead.reset();
        // openFirstScreen marked the shown model as partial while only the first rows were loaded;
        // the full statement opens now, so the mark is cleared.
        if (auto *model = m_grid && m_grid->view()
                              ? qobject_cast<widgets::GroupingModel *>(m_grid->view()->model())
                              : nullptr)
            model->setPartialSource(false);
    } else if (openFirstScreen(sql, text)) {
        keepIdFieldShown();
        return;
    }
    RegisterQuery->setSql(text);
    RegisterQuery->SetActive(true);
    keepIdFieldShown();
}

// A reopen that failed leaves the query closed and the grid empty; the user learns why once
// the wait cursor is gone.
void TFormRegisterBrowserBase::showClosed(const std::exception &error)
{
    // The query is closed before the grid refreshes, so the grid reflects the closed query; -1
    // asks it to locate no row.
    RegisterQuery->close();
    if (m_grid)
        m_grid->refresh(-1);
    else
        m_dataset->refresh();
    UpdateActions();
    ShowError(error);
}

void TFormRegisterBrowserBase::OpenEmpty()
{
    // With no base statement there is nothing to open, and the query is left as it was.
    if (BaseSQL.isEmpty())
        return;
    try {
        // The wait cursor and the disabled grid live inside the try block, so both are undone
        // before the catch handler shows the error.
        WaitCursor wait;
        ControlsDisabled disabled(m_grid.get());
        RegisterQuery->close();
        openStripped(BaseSQL + CRLF + TBrowserFilter::EmptyWhereText());
    } catch (const std::exception &error) {
        showClosed(error);
        return;
    }
    // The grid is refreshed only after the disabling scope has ended.
    if (m_grid)
        m_grid->refresh(-1);
    else
        m_dataset->refresh();
}

void TFormRegisterBrowserBase::OnFilterTimer()
{
    // Refresh stops tmrFilter itself, so a timer tick never leads to a second refresh.
    Refresh();
}

void TFormRegisterBrowserBase::Refresh()
{
    m_rowsAsked = true;
    // The current id is taken only from an open, non-empty query shown in a grid; otherwise -1
    // means nothing to return to.
    qint64 id = isOpenNotEmpty() && m_grid ? m_grid->currentId() : -1;
    // Stopping the timer keeps a delayed filter change from causing another refresh right after
    // this one.
    if (tmrFilter)
        tmrFilter->stop();
    // What the grid shows stays while the statement runs again: when the connection to the
    // server drops, the window keeps its rows and position and says why.
    db::RowsAside shown;
    try {
        // A changed filter rebuilds the fields, and the rebuilt statement becomes the new BaseSQL
        // before anything is appended.
        if (Filter->Changed) {
            RegisterQuery->BuildFields();
            BaseSQL = RegisterQuery->sql();
            Filter->Changed = false;
        }
        if (BaseSQL.isEmpty())
            return;
        WaitCursor wait;
        ControlsDisabled disabled(m_grid.get());
        if (m_grid)
            m_grid->clearRange();
        shown = RegisterQuery->setRowsAside();
        const QString alias = mainAlias();
        // The statement is assembled as the base, then the filter's where text, the quick filter
        // joined with "and", the rights row condition, the constraint clause and the fixed column
        // condition, in that order.
        QString sql = BaseSQL + CRLF + Filter->GetWhereText();
        if (quickFilterShown() && FrameQuickLinkFilter->IsActive()) {
            const QString quick = FrameQuickLinkFilter->GetFilterText();
            if (!quick.isEmpty())
                sql += CRLF + QStringLiteral(" and ") + quick;
        }
        // Constraints are loaded again only when the right name differs, and the row condition is
        // added only when NamedLevel is below 2.
        if (!BrowserInfo.RightName.isEmpty() && Register().Constraints) {
            TRightConstraints &constraints = *Register().Constraints;
            if (constraints.RightName != BrowserInfo.RightName)
                constraints.LoadForName(BrowserInfo.RightName);
            if (constraints.NamedLevel < 2)
                sql += CRLF + constraints.RowCondition(alias);
        }
        sql += TBrowserFilter::ConstraintClause(ConstraintText);
        // A FixedValue of -1 means no fixed column. For alias "r", FixedColumn "Firm_ID" and
        // FixedValue 5, this appends "and (r.<quoted Firm_ID> = 5)".
        if (!BrowserInfo.FixedColumn.isEmpty() && BrowserInfo.FixedValue != -1)
            sql += CRLF + QStringLiteral("and (") + alias + QStringLiteral(".") +
                   QuoteName(BrowserInfo.FixedColumn) + QStringLiteral(" = ") +
                   QString::number(BrowserInfo.FixedValue) + QStringLiteral(")");
        BeforeReopen();
        openStripped(sql);
        // Checks are cleared after each reopen, so they never refer to rows of the previous
        // result.
        Chosen().Clear();
        if (m_grid) {
            m_grid->refresh(id);
            // When the old id is not found, for example because the filter now excludes it, the
            // tree collapses and focus goes to the first row.
            const bool located = id >= 0 && m_grid->currentId() == id;
            if (!located && m_grid->hasRows()) {
                m_grid->collapseAll();
                m_grid->focusFirstRow();
            }
        } else {
            m_dataset->refresh();
        }
    } catch (const db::DbError &error) {
        // Only a lost connection keeps the old rows; every other database error closes the query
        // like any other exception.
        if (error.kind() != db::DbErrorKind::ConnectionLost) {
            showClosed(error);
            return;
        }
        // shown is empty when the failure came before setRowsAside, and then there is nothing to
        // put back.
        if (shown) {
            RegisterQuery->putRowsBack(std::move(shown));
            if (m_grid)
                m_grid->refresh(id);
            else
                m_dataset->refresh();
        }
        UpdateActions();
        ShowError(error.message());
        return;
    } catch (const std::exception &error) {
        showClosed(error);
        return;
    }
    // Modes 2 and 3 are the ones in which rows can be checked (see ToggleCheck); in those modes no
    // current record is set.
    if (m_mode != 2 && m_mode != 3)
        SetCurrentRecord();
    UpdateActions();
}

// Opens only the focused row. FocusedId -1 gives "where 1 = 0", which returns no rows; id 42 with
// alias "r" gives "where r.[id] = 42" followed by the constraint clause.
void TFormRegisterBrowserBase::OpenCurrentOnly()
{
    if (BaseSQL.isEmpty())
        return;
    const qint32 focused = Chosen().FocusedId;
    try {
        WaitCursor wait;
        ControlsDisabled disabled(m_grid.get());
        RegisterQuery->close();
        openStripped(BaseSQL + CRLF +
                     (focused == -1 ? QStringLiteral("where 1 = 0")
                                    : QStringLiteral("where ") + mainAlias() +
                                          QStringLiteral(".[id] = ") + QString::number(focused) +
                                          TBrowserFilter::ConstraintClause(ConstraintText)));
        if (m_grid)
            m_grid->refresh(focused);
        else
            m_dataset->refresh();
    } catch (const std::exception &error) {
        showClosed(error);
        return;
    }
    SetCurrentRecord();
}

// Modes 0 and 1 are add and edit, as the callers pass them. A form class takes precedence over the
// generator. The result is true only when the dialog was accepted.
bool TFormRegisterBrowserBase::runEditForm(int mode, qint32 parentId)
{
    if (EditFormClass) {
        // The form is created on first use and kept in m_editForm for later calls.
        if (!m_editForm)
            m_editForm.reset(EditFormClass());
        QDialog *form = m_editForm.get();
        if (!form)
            return false;
        if (OnBeforeEditForm)
            OnBeforeEditForm(form, mode);
        // Only forms that implement IEditForm are bound to the table and the query; other forms
        // get just the two hooks.
        if (auto *editForm = dynamic_cast<IEditForm *>(form)) {
            if (auto *templ = dynamic_cast<TFormEditTemplate *>(form))
                templ->EditController->Options.RegisterMode = true;
            editForm->SetTable(Register().MainTable);
            editForm->PrepareEdit(mode, RegisterQuery.get(), BrowserInfo.FixedValue,
                                  BrowserInfo.FixedColumn, parentId);
        }
        if (OnAfterEditForm)
            OnAfterEditForm(form, mode);
        return runDialog(*form) == QDialog::Accepted;
    }
    // The generator path needs RegisterQuery->SelectAll() to succeed and a generator to exist;
    // otherwise nothing is shown.
    if (!RegisterQuery->SelectAll() || !m_generator)
        return false;
    m_generator->Generate(mode, parentId, BrowserInfo.FixedValue, BrowserInfo.FixedColumn);
    if (!m_generator->Form)
        return false;
    return runDialog(*m_generator->Form) == QDialog::Accepted;
}

void TFormRegisterBrowserBase::AddRecord()
{
    if (!RegisterQuery->isOpen())
        return;
    qint32 parentId = 0;
    // A new row gets the current row's Parent_ID only in a tree list that has the field; otherwise
    // parentId stays 0.
    if (m_grid && m_grid->isTreeList() && hasField(QStringLiteral("Parent_ID")) &&
        m_grid->currentRow() >= 0)
        parentId =
            qint32(RegisterQuery
                       ->valueAt(m_grid->currentRow(),
                                 RegisterQuery->fieldByName(QStringLiteral("Parent_ID")).index())
                       .toLongLong());
    // After an accepted form, the id is read from the query's current record as it stands once the
    // form has closed; it is -1 if there is none.
    if (runEditForm(0, parentId))
        reopenKeeping(RegisterQuery->isOpen() && RegisterQuery->recNo() >= 0
                          ? RegisterQuery->value(QStringLiteral("id")).toLongLong()
                          : -1);
    // Runs in mode 1 even when the form was cancelled.
    if (m_mode == 1)
        SetCurrentRecord();
}

void TFormRegisterBrowserBase::AddChildRecord()
{
    if (!RegisterQuery->isOpen() || !hasField(QStringLiteral("Parent_ID")) || !m_grid ||
        m_grid->currentId() < 0)
        return;
    // The focused row's id becomes the new record's parent.
    if (runEditForm(0, qint32(m_grid->currentId())))
        reopenKeeping(RegisterQuery->recNo() >= 0
                          ? RegisterQuery->value(QStringLiteral("id")).toLongLong()
                          : -1);
    if (m_mode == 1)
        SetCurrentRecord();
}

void TFormRegisterBrowserBase::EditRecord()
{
    if (!isOpenNotEmpty() || !m_grid || m_grid->currentRow() < 0)
        return;
    // The id is captured before the form runs, and setRecNo puts the query on the grid's row so
    // that the form edits the focused record.
    const qint64 id = m_grid->currentId();
    RegisterQuery->setRecNo(m_grid->currentRow());
    if (runEditForm(1, 0))
        reopenKeeping(id);
    if (m_mode == 1)
        SetCurrentRecord();
}

void TFormRegisterBrowserBase::EditExtended()
{
    if (!RegisterQuery->SelectAll() || !m_generator || !isOpenNotEmpty() || !m_grid ||
        m_grid->currentRow() < 0)
        return;
    const qint64 id = m_grid->currentId();
    RegisterQuery->setRecNo(m_grid->currentRow());
    {
        // Only for this form: adding and editing keep building every column.
        m_generator->ExtendedOnlyOption = true;
        // The guard resets the option even when Generate throws.
        const auto restore = qScopeGuard([this] { m_generator->ExtendedOnlyOption = false; });
        m_generator->Generate(1, 0, BrowserInfo.FixedValue, BrowserInfo.FixedColumn);
    }
    // When the extended form has no editors, no dialog is shown at all.
    if (m_generator->HasNoEditors())
        return;
    if (runDialog(*m_generator->Form) == QDialog::Accepted)
        reopenKeeping(id);
    if (m_mode == 1)
        SetCurrentRecord();
}

// Reopens with the current filter and goes to the row of id (an added or edited record).
void TFormRegisterBrowserBase::reopenKeeping(qint64 id)
{
    if (m_grid && id >= 0)
        m_grid->locateId(id); // Refresh keeps the grid's current record
    Refresh();
    // Refresh may have fallen back to the first row, so the id is located once more.
    if (m_grid && id >= 0)
        m_grid->locateId(id);
}

void TFormRegisterBrowserBase::DeleteRecord()
{
    // Deletion only sets the Del flag, so a register without that field cannot delete. Errors
    // other than DbError pass on to the caller.
    if (!isOpenNotEmpty() || !hasField(QStringLiteral("Del")))
        return;
    try {
        if ((m_mode == 2 || m_mode == 3) && MultiDeleteEnabled && Chosen().GetCount() > 0)
            deleteMany();
        else
            deleteOne();
    } catch (const db::DbError &error) {
        ShowDataError(error);
    }
}

namespace {

// Changes rows of the query as one unit that does not interleave with another client's
// writes (db::runAtomically); an edit a failed attempt left pending is dropped, so that the
// next attempt starts from browsing.
template <class Work> void changeRows(db::Query &query, Work &&work)
{
    // work runs inside runAtomically. On any exception, a pending edit is cancelled and the
    // exception is rethrown, so runAtomically still sees the failure.
    db::runAtomically(*query.connection(), [&] {
        try {
            work();
        } catch (...) {
            if (query.isOpen() && query.state() != db::DatasetState::Browse)
                query.cancel();
            throw;
        }
    });
}

void markRow(db::Query &query, bool deleted)
{
    // Marks the row in one edit and post: the flag, the editing user and the current local time.
    query.edit();
    query.setValue(QStringLiteral("Del"), deleted);
    query.setValue(QStringLiteral("Editor"), ConnectInfo.UserId);
    query.setValue(QStringLiteral("DateEdit"), QDateTime::currentDateTime());
    query.post();
}

} // namespace

void TFormRegisterBrowserBase::deleteMany()
{
    const int count = Chosen().GetCount();
    if (!messages().ask(QStringLiteral("Внимание"), QStringLiteral("Вы хотите удалить ") +
                                                        QString::number(count) +
                                                        QStringLiteral(" записей?")))
        return;
    // The checked ids are copied before any row is changed.
    QList<qint32> ids;
    for (int i = 0; i < count; ++i)
        ids.append(Chosen().GetItem(i));
    {
        ControlsDisabled disabled(m_grid.get());
        // Every checked row is marked or none is.
        try {
            changeRows(*RegisterQuery, [&] {
                // Ids that locate cannot find are skipped without any error.
                for (qint32 id : ids)
                    if (RegisterQuery->locate(id))
                        markRow(*RegisterQuery, true);
            });
        } catch (...) {
            // After a failure the grid is reloaded from the database, and the error then goes up
            // to DeleteRecord, which shows it.
            Refresh();
            throw;
        }
    }
    // The refresh runs after the disabling scope has ended, and focus then goes to the first row.
    Refresh();
    if (m_grid) {
        m_grid->focusFirstRow();
        afterRowChange();
    }
}

void TFormRegisterBrowserBase::deleteOne()
{
    const int row = m_grid ? m_grid->currentRow() : -1;
    if (row < 0)
        return;
    // The same action toggles: a row already marked deleted is restored, and any other row is
    // deleted.
    const bool deleted = m_dataset->isDeleted(row);
    if (!messages().ask(QStringLiteral("Внимание"),
                        deleted ? QStringLiteral("Вы хотите восстановить запись?")
                                : QStringLiteral("Вы хотите удалить запись?")))
        return;
    // The row to focus afterwards: the next data row, else the one before.
    auto neighbour = [&](bool below) -> qint64 {
        QModelIndex index = m_grid->view()->currentIndex();
        while (true) {
            index = below ? m_grid->indexBelow(index) : m_grid->indexAbove(index);
            if (!index.isValid())
                return -1;
            const int source = index.data(widgets::SourceRowRole).toInt();
            if (index.data(widgets::RowKindRole).toInt() == int(widgets::RowKind::Data) &&
                source >= 0)
                return m_dataset->idAt(source);
        }
    };
    // The neighbour is found before the change, while the current index is still valid. On the
    // last data row, the row below is -1 and the row above is used.
    qint64 next = neighbour(true);
    if (next < 0)
        next = neighbour(false);
    const qint64 id = m_dataset->idAt(row);
    {
        ControlsDisabled disabled(m_grid.get());
        try {
            changeRows(*RegisterQuery, [&] {
                RegisterQuery->setRecNo(row);
                markRow(*RegisterQuery, !deleted);
                // Children are marked in the same atomic unit, and only when deleting; a restore
                // leaves them as they are.
                if (!deleted)
                    MarkChildrenDeleted(id);
            });
        } catch (...) {
            Refresh();
            throw;
        }
    }
    Refresh();
    // afterRowChange runs only when the neighbour was still there after the reload.
    if (m_grid && next >= 0 && m_grid->locateId(next))
        afterRowChange();
}

void TFormRegisterBrowserBase::MarkChildrenDeleted(qint64 id)
{
    TMetaTable *main = Register().MainTable;
    // A main table that is not a tree has no children to mark.
    if (!main || !main->IsTree)
        return;
    // Parent_ID is meant to be a tree; ids already marked are not walked again, so a cycle
    // in the data ends the walk.
    QSet<qint64> visited{id};
    // Walks the tree one level per statement. For id 7 the first statement uses "Parent_ID in
    // (7)"; if it finds 8 and 9, the next uses "in (8,9)"; the walk stops when a level finds
    // nothing new.
    QList<qint64> level{id};
    db::Query query(RegisterQuery->connection());
    query.setParamCheck(false);
    while (!level.isEmpty()) {
        QStringList list;
        for (qint64 parent : level)
            list.append(QString::number(parent));
        query.close();
        query.setSql(QStringLiteral("select id, Del from ") + main->Name +
                     QStringLiteral(" where Parent_ID in (") + list.join(QLatin1Char(',')) +
                     QStringLiteral(")"));
        query.setDynamicProperty(QStringLiteral("Unique Table"), main->Name);
        query.open();
        level.clear();
        for (query.first(); !query.eof(); query.next()) {
            const qint64 child = query.field(0).asInteger();
            if (visited.contains(child))
                continue;
            visited.insert(child);
            level.append(child);
            // Every child found is set to deleted, including one whose Del is already set.
            query.edit();
            query.setValue(QStringLiteral("Del"), true);
            query.post();
        }
    }
}

void TFormRegisterBrowserBase::ChangeLink(TMetaLink *link)
{
    // Needs a link with a target table and at least one checked row.
    if (!link || !link->LinkTable || Chosen().GetCount() == 0)
        return;
    // The chooser is created once, with this window as its parent, and reused afterwards.
    if (!m_linkChooser)
        m_linkChooser = new TFormSelectIdLink(this);
    m_linkChooser->FrameSelectLink->LinkedTable = link->LinkTable;
    try {
        m_linkChooser->FrameSelectLink->Load();
    } catch (const db::DbError &error) {
        ShowDataError(error);
        return;
    }
    m_linkChooser->setWindowTitle(link->LocalName);
    // A cancelled dialog or a negative selected id changes nothing.
    if (runDialog(*m_linkChooser) != QDialog::Accepted || m_linkChooser->SelectedId() < 0)
        return;
    const qint32 chosen = m_linkChooser->SelectedId();
    // The focused id is kept so the grid can return to it after the reload.
    const qint64 current = m_grid ? m_grid->currentId() : -1;
    QList<qint32> ids;
    for (int i = 0; i < Chosen().GetCount(); ++i)
        ids.append(Chosen().GetItem(i));
    try {
        ControlsDisabled disabled(m_grid.get());
        // Every checked row gets the new link or none does.
        changeRows(*RegisterQuery, [&] {
            for (qint32 id : ids) {
                if (!RegisterQuery->locate(id))
                    continue;
                RegisterQuery->edit();
                // The field named by the link gets the chosen id; unknown ids were skipped by
                // locate above.
                RegisterQuery->setValue(link->Name, chosen);
                RegisterQuery->post();
            }
        });
    } catch (const db::DbError &error) {
        // On failure the grid is reloaded before the error is shown, so it reflects what the
        // database holds.
        Refresh();
        ShowDataError(error);
        return;
    }
    Refresh();
    if (m_grid && current >= 0)
        m_grid->locateId(current);
}

void TFormRegisterBrowserBase::ToggleCheck(int sourceRow, bool onlyThisRow)
{
    // Checking works only in modes 2 and 3, with a grid and a valid source row.
    if ((m_mode != 2 && m_mode != 3) || sourceRow < 0 || !m_grid)
        return;
    // The grid knows its rows: a tree list carries the check down the subtree.
    m_grid->toggleCheck(sourceRow, onlyThisRow);
    UpdateActions();
}

void TFormRegisterBrowserBase::SelectAll()
{
    if ((m_mode != 2 && m_mode != 3) || !m_grid || !m_grid->hasRows())
        return;
    m_dataset->checkAll();
    // The viewport is repainted so the new check marks appear.
    m_grid->view()->viewport()->update();
    UpdateActions();
}
