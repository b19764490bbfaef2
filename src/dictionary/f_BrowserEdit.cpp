// The data-changing actions of the dictionary browser.
#include "f_Browser.h"

#include "DictionaryQuery.h"
#include "Subtree.h"
#include "browse/f_HistoryBrowser.h"
#include "edit/EditFormGenerator.h"
#include "edit/IEditForm.h"
#include "edit/f_EditTemplate.h"
#include "platform/db/Atomic.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/messages/Messages.h"
#include "platform/ui/DialogRunner.h"
#include "widgets/DatasetModel.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QDateTime>
#include <QTreeView>

namespace {

// Background that styleCell gives every cell of a row whose id is in CutIds, until a paste or a
// new cut clears them.
const QColor kCutColor(0xC0, 0xC0, 0xC0);

// Runs a change, telling the user of a database error instead of letting it leave the slot.
template <class F> void guarded(F &&change)
{
    // Only db::DbError is caught and shown; any other exception still leaves through the caller.
    try {
        change();
    } catch (const db::DbError &error) {
        ShowError(error.message());
    }
}

} // namespace

void TFormBrowser::styleCell(int sourceRow, int, bool, widgets::CellStyle &style) const
{
    const qint64 id = Dataset->idAt(sourceRow);
    // A row whose id is negative is never drawn as cut; ids narrow to qint32 because CutIds holds
    // 32-bit ids.
    if (id >= 0 && CutIds.Contains(qint32(id)))
        style.background = kCutColor;
}

void TFormBrowser::Add()
{
    qint32 parentId = 0;
    // The new row gets the same parent as the query's current row. With no focused row, or a flat
    // table without Parent_ID, it goes to the root (0).
    if (tlMain->currentSourceRow() >= 0)
        if (db::Field *parent = DictionaryQuery->findField(QStringLiteral("Parent_ID")))
            parentId = qint32(parent->asInteger());
    RunEditForm(0, parentId);
}

void TFormBrowser::AddChild()
{
    RunEditForm(0, qint32(CurrentId()));
}

void TFormBrowser::Edit()
{
    // locate moves the query onto the focused row, so that edit mode 1 works on that row and not
    // on one that happened to be current.
    if (CurrentId() < 0 || !DictionaryQuery->locate(CurrentId()))
        return;
    RunEditForm(1, 0);
}

void TFormBrowser::RunEditForm(int mode, qint32 parentId)
{
    if (!DictionaryQuery->isOpen())
        return;
    QDialog *form = nullptr;
    if (EditFormClass) {
        // The dedicated form is made once, kept in m_editForm and prepared again on every call; a
        // form without IEditForm is shown as it is.
        if (!m_editForm)
            m_editForm = EditFormClass(this);
        form = m_editForm;
        if (auto *edit = dynamic_cast<IEditForm *>(form)) {
            edit->SetTable(MainTable());
            edit->PrepareEdit(mode, DictionaryQuery, Info.FixedValue, Info.FixedColumn, parentId);
        }
    } else {
        // The generated form belongs to Generator and is generated again for each call, with the
        // table and query set first.
        Generator->Table = MainTable();
        Generator->DataSet = DictionaryQuery;
        Generator->Generate(mode, parentId, Info.FixedValue, Info.FixedColumn);
        form = Generator->Form.get();
    }
    if (!form)
        return;
    if (OnEditFormCreated)
        OnEditFormCreated(form, 0);
    const int result = runDialog(*form);
    if (result != QDialog::Accepted) {
        // In pick-one mode a cancelled form still resyncs the choice with the focused row.
        if (m_mode == 1)
            FocusChanged();
        return;
    }
    // The saved row is the query's current one, also after an add.
    const qint64 id =
        DictionaryQuery->isEmpty() ? -1 : DictionaryQuery->value(QStringLiteral("id")).toLongLong();
    // Restrictions are applied before the reopen so that the new query uses them; on a database
    // error the list keeps its old rows and the user sees the message.
    guarded([&] {
        ApplyRestrictions();
        Reopen(id);
    });
}

void TFormBrowser::Delete()
{
    if (CurrentId() < 0 || !AskQuestion(QStringLiteral("Вы хотите удалить запись?")))
        return;
    QTreeView *view = tlMain->view();
    const QModelIndex current = view->currentIndex().siblingAtColumn(0);
    // The next row after the subtree: the rows below the focused one go with it.
    auto inSubtree = [&current](QModelIndex index) {
        for (; index.isValid(); index = index.parent())
            if (index == current)
                return true;
        return false;
    };
    // Example: A with children A1 and A2, followed by B. Deleting A skips A1 and A2 as part of its
    // subtree and returns to B. If A is the last row, the row above is used instead, and with
    // neither, -1.
    QModelIndex other = view->indexBelow(current);
    while (other.isValid() && inSubtree(other))
        other = view->indexBelow(other);
    if (!other.isValid())
        other = view->indexAbove(current);
    const qint64 returnTo = other.isValid() ? Dataset->idAt(tlMain->model()->sourceRow(other)) : -1;
    SetDeleted(true, returnTo);
}

void TFormBrowser::Restore()
{
    if (CurrentId() < 0 || !AskQuestion(QStringLiteral("Вы хотите восстановить запись?")))
        return;
    SetDeleted(false, CurrentId());
}

void TFormBrowser::SetDeleted(bool deleted, qint64 returnTo)
{
    const qint64 id = CurrentId();
    TMetaTable *table = MainTable();
    // Quietly does nothing when there is no table or the focused id is no longer in the query.
    if (!table || !DictionaryQuery->locate(id))
        return;
    guarded([&] {
        db::Connection &connection = *DictionaryQuery->connection();
        // The row and its subtree change together or not at all.
        db::runAtomically(connection, [&] {
            try {
                DictionaryQuery->locate(id);
                DictionaryQuery->edit();
                DictionaryQuery->setValue(QStringLiteral("Del"), deleted);
                DictionaryQuery->setValue(QStringLiteral("Editor"), ConnectInfo.UserId);
                DictionaryQuery->setValue(QStringLiteral("DateEdit"), QDateTime::currentDateTime());
                DictionaryQuery->post();
            } catch (...) {
                // The edit is cancelled only if the dataset is still in edit, so that the
                // rolled-back row is not left pending.
                if (DictionaryQuery->state() != db::DatasetState::Browse)
                    DictionaryQuery->cancel();
                throw;
            }
            // Restoring brings back the row alone: the rows below may have been deleted on
            // their own before it, and nothing tells those from the ones deleted with it.
            if (deleted && DictionaryQuery->findField(QStringLiteral("Parent_ID")))
                MarkSubtreeDeleted(connection, table->Name, id, true);
        });
    });
    // The reopen runs even after a failed change, so the list shows what is stored; the first
    // guard has already reported the error.
    guarded([&] {
        ApplyRestrictions();
        Reopen(returnTo);
    });
}

void TFormBrowser::CutNodes()
{
    CutIds.Clear();
    // In the check-mark modes every checked row is cut, otherwise only the focused one. With
    // neither, the cut set stays empty.
    if (m_mode == 2 || m_mode == 3) {
        for (int i = 0; i < Chosen().GetCount(); ++i)
            CutIds.Add(Chosen().GetItem(i));
    } else if (CurrentId() >= 0) {
        CutIds.Add(qint32(CurrentId()));
    }
    // A repaint is needed because the model does not change; only styleCell's colouring does.
    tlMain->view()->viewport()->update();
    UpdateActions();
}

void TFormBrowser::PasteNodes(bool toRoot)
{
    TMetaTable *table = MainTable();
    const qint64 current = CurrentId();
    // A paste into a row needs a focused row as the target; a paste to the root does not.
    if (!table || CutIds.GetCount() == 0 || (!toRoot && current < 0))
        return;
    db::Connection &connection = *DictionaryQuery->connection();
    guarded([&] {
        if (!toRoot) {
            // A row moved under its own descendant would leave its branch hanging in a cycle.
            for (int i = 0; i < CutIds.GetCount(); ++i) {
                const qint64 id = CutIds.GetItem(i);
                // The target itself is not a conflict here; the loop below simply skips it.
                // Returning from the lambda cancels the whole paste and keeps CutIds.
                if (id != current && IsInSubtree(connection, table->Name, id, current)) {
                    ShowWarning(QStringLiteral("Нельзя вставить запись в её собственную ветвь"));
                    return;
                }
            }
        }
        // Every cut row moves or none does; on failure the list shows the rows as stored.
        try {
            db::runAtomically(connection, [&] {
                for (int i = 0; i < CutIds.GetCount(); ++i) {
                    const qint64 id = CutIds.GetItem(i);
                    // Rows that cannot be located in the query are skipped, and so is the target,
                    // which would otherwise become its own parent.
                    if ((!toRoot && id == current) || !DictionaryQuery->locate(id))
                        continue;
                    DictionaryQuery->edit();
                    // A null Parent_ID puts the row at the root.
                    DictionaryQuery->setValue(QStringLiteral("Parent_ID"),
                                              toRoot ? QVariant() : QVariant(current));
                    try {
                        DictionaryQuery->post();
                    } catch (...) {
                        DictionaryQuery->cancel();
                        throw;
                    }
                }
            });
        } catch (...) {
            // The list is reloaded first so that it shows the stored rows after the rollback, then
            // the error goes on to guarded for the message.
            Reopen(current);
            throw;
        }
        // The cut and check marks are cleared only after success, so the user can retry a failed
        // paste with the same rows.
        CutIds.Clear();
        Chosen().Clear();
        Reopen(current);
    });
}

void TFormBrowser::History()
{
    const qint64 id = CurrentId();
    if (id < 0)
        return;
    TBrowserInfo info;
    info.FixedColumn = QStringLiteral("id");
    // The history browser shows only the rows whose id column equals the focused id; unique_ptr
    // deletes it when the modal run ends.
    info.FixedValue = qint32(id);
    std::unique_ptr<TFormHistoryBrowser> history(
        CreateBrowser<TFormHistoryBrowser>(Caption, info, this));
    history->ShowModal();
}
