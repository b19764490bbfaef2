// The demo catalogue builds from its script and every journal shows its rows on it.
#include "FileOnly.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "attach/f_Images.h"
#include "attach/f_Notes.h"
#include "home/Lending.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "register/RegisterQuery.h"
#include "shell/ConnectInfo.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// Checks the demo catalogue that the shell script writes to a temporary file: row counts, filled
// links, the mix of lending states, and what the journal, image and note panels show on it.
class TestDemoCatalogue : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Full path of Demo.db inside m_dir. It is passed to the script as its target and then used as
    // the SQLite data source.
    QString m_path;
    db::Connection m_connection;

    // Runs one SQL statement and returns the first field of the current row as an integer. Callers
    // pass only single-value statements such as select count(*), so the first row is the answer.
    qint64 count(const QString &sql)
    {
        db::Query query(&m_connection);
        query.setParamCheck(false);
        query.setSql(sql);
        query.open();
        return query.field(0).asInteger();
    }

private slots:
    void initTestCase()
    {
        // On a server engine the script is not run and no connection is opened; init() then skips
        // every test.
        if (testsupport::testEngineIsServer())
            return;
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Demo.db"));
        QProcess script;
        script.start(
            QStringLiteral("bash"),
            {testsupport::sourcePath(QStringLiteral("scripts/create-demo-db.sh")), m_path});
        // Waits up to 120000 ms, two minutes, for the script. A timeout fails the whole case
        // before any connection is attempted.
        QVERIFY(script.waitForFinished(120000));
        // The script's stderr becomes the failure message, so a broken build shows why it failed.
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
        m_connection.setConnectionString(
            QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(m_path));
        m_connection.open();
        // Publishes the connection and user 1 through the global ConnectInfo. cleanupTestCase puts
        // back a null connection and user -1.
        ConnectInfo.Connection = &m_connection;
        ConnectInfo.UserId = 1;
    }
    // Skipped test by test: a skip of the whole class would end the executable's later classes.
    void init() { LUMBREL_FILE_ONLY("the demo catalogue is a file its script builds"); }
    void cleanupTestCase()
    {
        ConnectInfo.Connection = nullptr;
        ConnectInfo.UserId = -1;
    }

    void everyJournalHasHundreds_data()
    {
        QTest::addColumn<QString>("table");
        // One data row per item journal, named after its table.
        for (const char *table : {"hl_Books", "hl_Audio", "hl_Video", "hl_Other"})
            QTest::newRow(table) << QString::fromLatin1(table);
    }
    void everyJournalHasHundreds()
    {
        QFETCH(QString, table);
        QVERIFY(count(QStringLiteral("select count(*) from ") + table) >= 200);
        // Every item has its kind or category filled from a dictionary that holds it.
        const QString link = table == QStringLiteral("hl_Books")   ? QStringLiteral("ID_Category")
                             : table == QStringLiteral("hl_Other") ? QStringLiteral("ID_TypeOther")
                             : table == QStringLiteral("hl_Audio") ? QStringLiteral("ID_TypeAudio")
                                                                   : QStringLiteral("ID_TypeVideo");
        // arg(table, link) fills %1 with the table and %2 with its dictionary column, for example
        // "hl_Audio" and "ID_TypeAudio".
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2 is null").arg(table, link)),
                 0);
    }

    void peopleHaveStatuses()
    {
        QVERIFY(count(QStringLiteral("select count(*) from hl_People")) >= 50);
        // The left join leaves s.id null for any person whose Status matches no hl_Status row, so
        // the count of such people must be 0.
        QCOMPARE(count(QStringLiteral("select count(*) from hl_People p left join hl_Status s "
                                      "on s.id = p.Status where s.id is null")),
                 0);
    }

    void lendingRowsOpenReturnedAndOverdue()
    {
        // Today's date as an SQL expression in the same day numbering as DatePlan, so it can be
        // appended to a comparison below.
        const QString today = QStringLiteral("(julianday('now', 'localtime') - 2415018.5)");
        QVERIFY(count(QStringLiteral("select count(*) from hl_Out where DateFact is not null")) >=
                50);
        QVERIFY(count(QStringLiteral("select count(*) from hl_Out where DateFact is null")) >= 50);
        // Open lendings whose planned return day is already past, that is, overdue ones.
        QVERIFY(count(QStringLiteral("select count(*) from hl_Out where DateFact is null and "
                                     "DatePlan < ") +
                      today) >= 10);
        // Returned lendings whose return came after the planned day.
        QVERIFY(count(QStringLiteral("select count(*) from hl_Out where DateFact > DatePlan")) >=
                10);
        // No item is out twice, and every kind is lent.
        QCOMPARE(count(QStringLiteral("select count(*) from (select Cat, Object_ID from hl_Out "
                                      "where DateFact is null group by Cat, Object_ID having "
                                      "count(*) > 1)")),
                 0);
        // Every kind of item appears among the lendings: exactly four distinct Cat values.
        QCOMPARE(count(QStringLiteral("select count(distinct Cat) from hl_Out")), 4);
    }

    void journalsShowHolders_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("kind");
        QTest::newRow("books") << QStringLiteral("Книги") << QStringLiteral("hl_Books")
                               << home::KindBooks;
        QTest::newRow("audio") << QStringLiteral("Аудио") << QStringLiteral("hl_Audio")
                               << home::KindAudio;
        QTest::newRow("video") << QStringLiteral("Видео") << QStringLiteral("hl_Video")
                               << home::KindVideo;
        QTest::newRow("other") << QStringLiteral("Другое") << QStringLiteral("hl_Other")
                               << home::KindOther;
    }
    void journalsShowHolders()
    {
        QFETCH(QString, caption);
        QFETCH(QString, table);
        QFETCH(int, kind);
        // The journal is opened by its caption and must list exactly as many rows as its table
        // holds.
        TRegisterQuery journal(&m_connection);
        journal.Register().UserId = 1;
        journal.SetLocalName(caption);
        journal.SetActive(true);
        QCOMPARE(journal.recordCount(),
                 int(count(QStringLiteral("select count(*) from ") + table)));
        int held = 0;
        // Counts the rows whose holder column is not empty, meaning items shown as being out.
        for (journal.first(); !journal.eof(); journal.next())
            held += journal.fieldByName(home::HolderField()).asString().isEmpty() ? 0 : 1;
        // Open, undeleted lendings of this kind; kind fills %1.
        const qint64 outNow = count(QStringLiteral("select count(*) from hl_Out where Cat = %1 "
                                                   "and DateFact is null and Del = 0")
                                        .arg(kind));
        // Guards against a trivial pass: with no open lendings, 0 == 0 would prove nothing.
        QVERIFY(held > 0);
        QCOMPARE(held, int(outNow));
    }

    // The first book shows its cover and two notes in the journal's panels.
    void firstBookHasACoverAndTwoNotes()
    {
        // The image and note panels are bound with the same two arguments.
        TFormImages images;
        images.Bind(2533, 1);
        QCOMPARE(images.Model()->rowCount(), 1);
        // The only image's preview is scaled to the model's PreviewSide height.
        QCOMPARE(images.Model()->Preview(0).height(), TImagesModel::PreviewSide);
        TFormNotes notes;
        notes.Bind(2533, 1);
        const QString text = notes.reNotes->toPlainText();
        // The first note's text must come before the second's, and " Admin\n" must appear twice,
        // one author line per note. The full text is printed on failure.
        QVERIFY2(text.indexOf(QStringLiteral("Не давать детям")) <
                         text.indexOf(QStringLiteral("Купили")) &&
                     text.count(QStringLiteral(" Admin\n")) == 2,
                 qPrintable(text));
    }
};
LUMBREL_TEST(TestDemoCatalogue)
#include "tst_demo.moc"
