/*
 * Shows the notes of one object as read-only rich text, newest first: each note is a dark-red
 * header line with date and author, followed by its text. Bind sets the type and object ids and
 * re-reads. Adding runs TFormEditNote and inserts a row stamped with the current user and time.
 * Deleting removes the user's newest note for the object. Both end with RefreshNotes when they
 * succeed. Every query uses ConnectInfo.Connection at the moment of use, and an object id of -1
 * disables adding and deleting.
 */
#include "f_Notes.h"

#include "platform/db/ExistingTable.h"

#include "f_EditNote.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ExistingTable.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "platform/ui/DialogRunner.h"
#include "shell/ConnectInfo.h"

#include <QAction>
#include <QDateTime>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

TFormNotes::TFormNotes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormNotes"));
    setWindowTitle(QStringLiteral("Комментарии"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tbNotes = new QToolBar(this);
    tbNotes->setObjectName(QStringLiteral("tbNotes"));
    actRefresh = tbNotes->addAction(QStringLiteral("Обновить"));
    actRefresh->setObjectName(QStringLiteral("actRefresh"));
    // Refresh stays hidden; the list is re-read by Bind, AddNote and DeleteLast.
    actRefresh->setVisible(false);
    tbNotes->addSeparator();
    actAdd = tbNotes->addAction(QStringLiteral("Добавить примечание"));
    actAdd->setObjectName(QStringLiteral("actAdd"));
    actDeleteLast = tbNotes->addAction(QStringLiteral("Удалить последнее"));
    actDeleteLast->setObjectName(QStringLiteral("actDeleteLast"));
    layout->addWidget(tbNotes);
    reNotes = new QTextEdit(this);
    reNotes->setObjectName(QStringLiteral("reNotes"));
    reNotes->setReadOnly(true);
    layout->addWidget(reNotes, 1);
    connect(actRefresh, &QAction::triggered, this, &TFormNotes::RefreshNotes);
    connect(actAdd, &QAction::triggered, this, &TFormNotes::AddNote);
    connect(actDeleteLast, &QAction::triggered, this, &TFormNotes::DeleteLast);
    // Both actions stay disabled until Bind supplies a real object id.
    actAdd->setEnabled(false);
    actDeleteLast->setEnabled(false);
}

// Returns the list query as lines. The author column is named UserName in both forms, so
// RefreshNotes reads it the same way.
QStringList TFormNotes::ListSql(bool withStaff)
{
    // Values are bound, not spliced into the text.
    const QStringList tail = {
        QStringLiteral(" where [_Note].type_id = :tid and [_Note].object_id = :oid"),
        QStringLiteral(" order by [_Note].DateCreate desc ")};
    // Without the staff table the author is always the login.
    if (!withStaff)
        return QStringList{QStringLiteral(" select [_Note].*, u.Login as UserName "),
                           QStringLiteral(" from  [_Note] "),
                           QStringLiteral("   inner join _Users as u on u.id = [_Note].Creator ")} +
               tail;
    // An author without a staff family name shows the login.
    return QStringList{
               QStringLiteral(
                   " select [_Note].*, IIF(s.Family IS NULL, u.Login, s.Family) as UserName "),
               QStringLiteral(" from  ([_Note] "),
               QStringLiteral("   inner join _Users as u on u.id = [_Note].Creator) "),
               QStringLiteral("   left join OK_Staff as s on s.id = u.staff_id ")} +
           tail;
}

// Looked up on every refresh, so the query form follows the current connection's catalogue.
bool TFormNotes::hasStaffTable() const
{
    return !db::existingTable(*ConnectInfo.Connection, QStringLiteral("OK_Staff")).isEmpty();
}

void TFormNotes::Bind(int typeId, int objectId)
{
    m_typeId = typeId;
    m_objectId = objectId;
    // An object id of -1 means no object is bound, and notes can be neither added nor deleted.
    actAdd->setEnabled(objectId != -1);
    actDeleteLast->setEnabled(objectId != -1);
    RefreshNotes();
}

void TFormNotes::RefreshNotes()
{
    // With no connection the old text stays as it is.
    if (!ConnectInfo.Connection)
        return;
    db::Query query(ConnectInfo.Connection);
    try {
        query.setSqlLines(ListSql(hasStaffTable()));
        query.setParam(QStringLiteral("tid"), m_typeId);
        query.setParam(QStringLiteral("oid"), m_objectId);
        query.open();
    } catch (const db::DbError &error) {
        ShowError(error);
        return;
    }
    // Cleared only after the query opened, so a failure never leaves the view blank.
    reNotes->clear();
    QTextCursor cursor(reNotes->document());
    QTextCharFormat format;
    format.setForeground(QColor(128, 0, 0));
    cursor.setCharFormat(format);
    // Set when any listed note was written by the current user; only then can DeleteLast be used.
    bool own = false;
    for (query.first(); !query.eof(); query.next()) {
        // A new block before every note except the first keeps notes on separate lines without a
        // leading empty line.
        if (!reNotes->document()->isEmpty())
            cursor.insertBlock();
        // The field's text is the program's date-and-time form.
        cursor.insertText(query.fieldByName(QStringLiteral("DateCreate")).asString() +
                              QLatin1Char(' ') +
                              query.fieldByName(QStringLiteral("UserName")).asString(),
                          format);
        cursor.insertBlock();
        cursor.insertText(query.fieldByName(QStringLiteral("note_text")).asString(), format);
        if (query.fieldByName(QStringLiteral("Creator")).asInteger() == ConnectInfo.UserId)
            own = true;
    }
    // The caret goes back to the top, where the newest note is.
    reNotes->moveCursor(QTextCursor::Start);
    // This overrides the enabling done by Bind: with no own note on the object, deleting is
    // disabled.
    actDeleteLast->setEnabled(m_objectId != -1 && own);
}

void TFormNotes::AddNote()
{
    // Checked again because the method is public and can be called without the toolbar.
    if (m_objectId == -1)
        return;
    TFormEditNote prompt(this);
    if (runDialog(prompt) != QDialog::Accepted)
        return;
    db::Query insert(ConnectInfo.Connection);
    insert.setSql(
        QStringLiteral("insert into _Note (Creator, Editor, type_id, object_id, "
                       "note_text, DateCreate) values (:uid, :eid, :tid, :oid, :txt, :dt)"));
    // The current user is recorded as both creator and editor of the new note.
    insert.setParam(QStringLiteral("uid"), ConnectInfo.UserId);
    insert.setParam(QStringLiteral("eid"), ConnectInfo.UserId);
    insert.setParam(QStringLiteral("tid"), m_typeId);
    insert.setParam(QStringLiteral("oid"), m_objectId);
    insert.setParam(QStringLiteral("txt"), prompt.Text());
    // The creation time is the local time of this machine, and it is what orders the list.
    insert.setParam(QStringLiteral("dt"), QDateTime::currentDateTime());
    try {
        insert.execSql();
    } catch (const db::DbError &error) {
        ShowError(error);
        return;
    }
    // Only a successful insert re-reads the list; on error the view stays as it was.
    RefreshNotes();
}

void TFormNotes::DeleteLast()
{
    if (m_objectId == -1)
        return;
    try {
        db::Query query(ConnectInfo.Connection);
        // Only the current user's notes for this object are chosen, newest first, so the first
        // record is the one removed.
        query.setSqlLines({QStringLiteral("select * from _Note"),
                           QStringLiteral("where Creator = :uid and object_id = :oid and "
                                          "type_id = :tid"),
                           QStringLiteral("order by DateCreate desc")});
        query.setParam(QStringLiteral("uid"), ConnectInfo.UserId);
        query.setParam(QStringLiteral("oid"), m_objectId);
        query.setParam(QStringLiteral("tid"), m_typeId);
        query.open();
        // With no own note nothing is deleted, and the list is still refreshed.
        if (!query.isEmpty()) {
            query.first();
            db::Query remove(ConnectInfo.Connection);
            remove.setSql(QStringLiteral("delete from _Note where id = :id"));
            remove.setParam(QStringLiteral("id"),
                            query.fieldByName(QStringLiteral("id")).asInteger());
            remove.execSql();
        }
    } catch (const db::DbError &error) {
        ShowError(error);
        return;
    }
    // Reached after a delete or after finding nothing; a database error returns before it.
    RefreshNotes();
}
