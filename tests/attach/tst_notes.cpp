// The notes panel: both forms of its query, its text, and adding and removing notes.
#include "AttachFixture.h"
#include "RefusingTrigger.h"
#include "TestRunner.h"
#include "attach/f_EditNote.h"
#include "attach/f_Notes.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using namespace attachtest;

namespace {

// Two users besides Admin: Petrov with a staff family name, Sidorov with a staff row
// without one. Notes on book 1 at fixed times, the newest by Petrov.
const char *notesSql = R"(
insert into OK_Staff (id, Family) values (1, 'Петров'), (2, NULL);
insert into _users (id, Login, Staff_ID) values (2, 'petrov', 1), (3, 'sidorov', 2);
insert into _Note (type_id, object_id, note_text, Creator, Editor, DateCreate) values
  (2533, 1, 'первая
вторая строка', 3, 3, 46000.5),
  (2533, 1, 'от Петрова', 2, 2, 46001.25),
  (2533, 2, 'о другой книге', 2, 2, 46002),
  (2534, 1, 'о фильме', 2, 2, 46003);
)";

// Formats a day number as the panel is expected to show it: the date as dd.MM.yyyy, with HH:mm:ss
// appended only when the time is not exactly midnight.
QString stamp(double day)
{
    const QDateTime moment = db::fromDayNumber(day);
    QString text = moment.date().toString(QStringLiteral("dd.MM.yyyy"));
    if (moment.time().msecsSinceStartOfDay() != 0)
        text += moment.time().toString(QStringLiteral(" HH:mm:ss"));
    return text;
}

// Splits the panel's plain text into lines, so a note with a line break spans several entries.
QStringList lines(const TFormNotes &notes)
{
    return notes.reNotes->toPlainText().split(QLatin1Char('\n'));
}

// Counts _Note rows matching a raw SQL condition; "1 = 1" counts them all.
qint64 count(Fixture &f, const QString &where)
{
    return f.scalar(QStringLiteral("select count(*) from _Note where ") + where).toLongLong();
}

} // namespace

class TestNotes : public QObject {
    Q_OBJECT
private slots:
    // Without OK_Staff every author falls back to the login; sidorov's staff row has no family
    // name, so his login shows in both cases.
    void notesShowNewestFirstWithTheirAuthors_data()
    {
        QTest::addColumn<bool>("staffTable");
        QTest::addColumn<QString>("petrov");
        QTest::addColumn<QString>("sidorov");
        QTest::newRow("with OK_Staff") << true << "Петров"
                                       << "sidorov";
        QTest::newRow("without OK_Staff") << false << "petrov"
                                          << "sidorov";
    }
    void notesShowNewestFirstWithTheirAuthors()
    {
        QFETCH(bool, staffTable);
        QFETCH(QString, petrov);
        QFETCH(QString, sidorov);
        Fixture f;
        f.connection.execute(QString::fromUtf8(notesSql));
        // Dropping the staff table makes the panel use the form of its query that works without
        // it.
        if (!staffTable)
            f.connection.execute(QStringLiteral("drop table OK_Staff"));
        TFormNotes notes;
        notes.Bind(BooksTable, 1);
        // Only the notes of book 1 in the bound table appear, newest first, each as a header line
        // of time and author followed by its text lines.
        QCOMPARE(
            lines(notes),
            (QStringList{stamp(46001.25) + QLatin1Char(' ') + petrov, QStringLiteral("от Петрова"),
                         stamp(46000.5) + QLatin1Char(' ') + sidorov, QStringLiteral("первая"),
                         QStringLiteral("вторая строка")}));
        // Neither form of the query reports an error.
        QVERIFY(f.messages.messages.isEmpty());
        // Dark red throughout, the caret at the start.
        for (QTextBlock block = notes.reNotes->document()->begin(); block.isValid();
             block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                QCOMPARE(it.fragment().charFormat().foreground().color(), QColor(128, 0, 0));
        QCOMPARE(notes.reNotes->textCursor().position(), 0);
        // The refresh action exists but is not shown on the panel.
        QVERIFY(!notes.actRefresh->isVisible());
    }

    void deleteLastNeedsTheUsersOwnNoteAndRemovesTheNewest_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("objectId");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("left"); // texts of the record's notes afterwards, by id
        // User 1 owns no note on book 1, so deleting is off and both notes remain.
        QTest::newRow("others' notes only")
            << 1 << 1 << false << "первая\nвторая строка|от Петрова";
        QTest::newRow("own note") << 2 << 1 << true << "первая\nвторая строка";
        QTest::newRow("no notes") << 3 << 3 << false << "";
        // Bound to no record: nothing shows, adding and deleting are both off.
        QTest::newRow("no record") << 2 << -1 << false << "";
    }
    void deleteLastNeedsTheUsersOwnNoteAndRemovesTheNewest()
    {
        QFETCH(int, user);
        QFETCH(int, objectId);
        QFETCH(bool, enabled);
        QFETCH(QString, left);
        Fixture f;
        f.connection.execute(QString::fromUtf8(notesSql));
        // The user is set before the panel is bound so its actions are worked out for this user.
        ConnectInfo.UserId = user;
        TFormNotes notes;
        notes.Bind(objectId == -1 ? -1 : BooksTable, objectId);
        QCOMPARE(notes.actDeleteLast->isEnabled(), enabled);
        QCOMPARE(notes.actAdd->isEnabled(), objectId != -1);
        if (objectId == -1)
            QCOMPARE(notes.reNotes->toPlainText(), QString());
        // Triggered in every case; where deleting was off, the remaining texts and the count of 4
        // show nothing was removed.
        notes.actDeleteLast->trigger();
        QStringList texts;
        db::Query rest(&f.connection);
        rest.setSql(QStringLiteral("select note_text from _Note where type_id = 2533 and "
                                   "object_id = :oid order by id"));
        rest.setParam(QStringLiteral("oid"), objectId);
        rest.open();
        for (rest.first(); !rest.eof(); rest.next())
            texts << rest.fieldByName(QStringLiteral("note_text")).asString();
        QCOMPARE(texts.join(QLatin1Char('|')), left);
        // notesSql loads four notes; one disappears only where deleting was enabled.
        QCOMPARE(count(f, QStringLiteral("1 = 1")), enabled ? 3 : 4);
    }

    void twoOwnNotesLoseTheNewerFirst()
    {
        Fixture f;
        f.connection.execute(QString::fromUtf8(notesSql));
        // Adds a newer and an older note by user 2, so three of book 1's notes are that user's
        // own.
        f.connection.execute(QStringLiteral(
            "insert into _Note (type_id, object_id, note_text, Creator, Editor, DateCreate) values "
            "(2533, 1, 'позже', 2, 2, 46005), (2533, 1, 'раньше', 2, 2, 45990)"));
        ConnectInfo.UserId = 2;
        TFormNotes notes;
        notes.Bind(BooksTable, 1);
        // Deleting takes the newest own note by DateCreate: first 'позже' at 46005, then 'от
        // Петрова' at 46001.25, leaving 'раньше' at 45990.
        notes.actDeleteLast->trigger();
        QCOMPARE(count(f, QStringLiteral("note_text = 'позже'")), 0);
        QCOMPARE(count(f, QStringLiteral("note_text = 'от Петрова'")), 1);
        notes.actDeleteLast->trigger();
        QCOMPARE(count(f, QStringLiteral("note_text = 'от Петрова'")), 0);
        QCOMPARE(count(f, QStringLiteral("note_text = 'раньше'")), 1);
        // The text is rebuilt after each delete: Sidorov's two-line note fills the first three
        // lines, then comes 'раньше' with its header.
        QCOMPARE(lines(notes).mid(3),
                 (QStringList{stamp(45990) + QStringLiteral(" Петров"), QStringLiteral("раньше")}));
    }

    void aFailingCatalogueKeepsTheTextAndSaysWhy()
    {
        Fixture f;
        f.connection.execute(QString::fromUtf8(notesSql));
        TFormNotes notes;
        notes.Bind(BooksTable, 1);
        const QString shown = notes.reNotes->toPlainText();
        // From here every insert into _Note fails with "notes are locked".
        testsupport::refuseWrites(f.connection, QStringLiteral("refuse"), QStringLiteral("_Note"),
                                  QStringLiteral("insert"), QStringLiteral("1 = 1"),
                                  QStringLiteral("notes are locked"));
        // The note prompt is accepted as it opens.
        setDialogHandler([](QDialog &) { return int(QDialog::Accepted); });
        notes.actAdd->trigger();
        // Renaming the table makes the following refresh fail as well.
        f.connection.execute(QStringLiteral("alter table _Note rename to _NoteOld"));
        notes.actRefresh->trigger();
        // Neither failure clears what the panel already showed; each gives exactly one message, in
        // order.
        QCOMPARE(notes.reNotes->toPlainText(), shown);
        QCOMPARE(f.messages.messages.size(), 2);
        QVERIFY(f.messages.messages[0].text.contains(QStringLiteral("notes are locked")));
        // The server names its objects in lower case.
        QVERIFY(f.messages.messages[1].text.contains(QStringLiteral("_Note"), Qt::CaseInsensitive));
    }

    void aNoteIsAddedAsTypedOrNotAtAll_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save");
        // A line break and an apostrophe check that the text is stored exactly as typed.
        QTest::newRow("saved") << "Вернул с пятном на обложке\nО'Брайен посоветовал" << true;
        // Even an empty note is saved when the prompt is confirmed.
        QTest::newRow("saved empty") << "" << true;
        QTest::newRow("cancelled") << "не нужно" << false;
    }
    void aNoteIsAddedAsTypedOrNotAtAll()
    {
        QFETCH(QString, typed);
        QFETCH(bool, save);
        Fixture f;
        TFormNotes notes;
        notes.Bind(BooksTable, 3);
        QVERIFY(!notes.actDeleteLast->isEnabled());
        QString caption;
        setDialogHandler([&](QDialog &dialog) {
            auto &prompt = static_cast<TFormEditNote &>(dialog);
            caption = prompt.windowTitle();
            // The prompt must open empty; anything else refuses.
            if (!prompt.memNote->toPlainText().isEmpty())
                return int(QDialog::Rejected);
            prompt.memNote->setPlainText(typed);
            (save ? prompt.btnSave : prompt.btnCancel)->click();
            return prompt.result();
        });
        // One second of slack on each side allows for the clock's rounding around the add.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        notes.actAdd->trigger();
        QCOMPARE(caption, QStringLiteral("Новый комментарий"));
        QCOMPARE(count(f, QStringLiteral("1 = 1")), save ? 1 : 0);
        if (!save)
            return;
        // Creator and Editor both hold the current user, 1 in this fixture.
        QCOMPARE(f.scalar(QStringLiteral("select type_id || ',' || object_id || ',' || Creator || "
                                         "',' || Editor from _Note"))
                     .toString(),
                 QStringLiteral("2533,3,1,1"));
        QCOMPARE(f.scalar(QStringLiteral("select note_text from _Note")).toString(), typed);
        // Multiplying by 1.0 makes the engine return a real number, which is read back as a day
        // number with its time of day.
        const QDateTime created = db::fromDayNumber(
            f.scalar(QStringLiteral("select DateCreate * 1.0 from _Note")).toDouble());
        QVERIFY(created >= before && created <= QDateTime::currentDateTime().addSecs(1));
        // The new note is the user's own, so deleting the last note becomes possible.
        QVERIFY(notes.actDeleteLast->isEnabled());
        // The first line is the new note's header; the rest are the typed lines in order.
        QCOMPARE(lines(notes).mid(1), typed.split(QLatin1Char('\n')));
    }
};

LUMBREL_TEST(TestNotes)
#include "tst_notes.moc"
