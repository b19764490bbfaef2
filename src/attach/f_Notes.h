#pragma once
#include <QStringList>
#include <QWidget>

class QAction;
class QTextEdit;
class QToolBar;

// "Комментарии": the dated notes of the record last bound, newest first, with their authors.
// A user adds notes and may remove their own newest one; notes are never edited.
class TFormNotes : public QWidget {
    Q_OBJECT
public:
    explicit TFormNotes(QWidget *parent = nullptr);

    int TypeId() const { return m_typeId; }
    int ObjectId() const { return m_objectId; }

    void Bind(int typeId, int objectId);
    void RefreshNotes();
    void AddNote();
    void DeleteLast();

    // The query text for a catalogue with or without the staff table.
    static QStringList ListSql(bool withStaff);

    QToolBar *tbNotes;
    QAction *actRefresh, *actAdd, *actDeleteLast;
    QTextEdit *reNotes;

private:
    bool hasStaffTable() const;

    int m_typeId = -1;
    int m_objectId = -1;
};
