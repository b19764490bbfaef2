// The server ends the connection under an open window: the user is told why, the window
// keeps what it showed (or what was typed), and the next refresh or save connects again.
#include "ServerFaults.h"
#include "TestRunner.h"
#include "browse/f_RegisterBrowser.h"
#include "dictionary/Dictionary.h"
#include "dictionary/f_Browser.h"
#include "edit/EditController.h"
#include "edit/EditFormGenerator.h"
#include "edit/f_EditTemplate.h"
#include "home/Lending.h"
#include "platform/db/DbError.h"
#include "register/RegisterQuery.h"
#include "widgets/DatasetModel.h"
#include "widgets/TreeList.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <algorithm>

using faulttest::lostConnection;
using faulttest::Session;

namespace {

// Returns the ids of every row in the dataset, sorted, so two snapshots compare equal whatever
// order the grid shows them in.
QList<qint64> ids(const widgets::DatasetModel *dataset)
{
    QList<qint64> list;
    for (int row = 0; row < dataset->rowCount(); ++row)
        list.append(dataset->idAt(row));
    std::sort(list.begin(), list.end());
    return list;
}

// One error box, naming the lost connection.
bool toldOfLostConnection(testsupport::RecordingMessages &messages)
{
    // Requires exactly one message, with the error icon and the lost-connection text. A second box
    // or a different text fails the check.
    const bool told = messages.messages.size() == 1 &&
                      messages.messages[0].icon == MessageIcon::Error &&
                      messages.messages[0].text.contains(lostConnection);
    // The texts are logged so that a failing QVERIFY shows what was said instead.
    if (!told)
        qWarning() << messages.texts();
    // The messages are cleared either way, so a later empty-list check sees only what came after.
    messages.clear();
    return told;
}

} // namespace

// Each test ends the connection's server process while a window or transaction is open. It expects
// the first use to fail with the lost-connection message and a later use to connect again by
// itself.
class TestDroppedConnection : public QObject {
    Q_OBJECT
private slots:
    // A statement of an open transaction whose connection dropped fails, and so does the
    // next one: the rest of the transaction never runs in a new session. After the rollback
    // the connection is made again by itself.
    void noReconnectInsideATransaction()
    {
        LUMBREL_REQUIRE_PG(cluster);
        Session s(cluster);
        // The update below runs inside this transaction before the drop and is never committed.
        s.connection.beginTransaction();
        s.connection.execute(QStringLiteral("update hl_Books set Name = 'Мир' where id = 1"));
        s.dropConnection();
        // Two statements in a row: the second must not quietly open a new session either.
        for (int statement = 0; statement < 2; ++statement) {
            try {
                s.connection.execute(QStringLiteral("update hl_Books set Autor = 'Л. Н. Толстой' "
                                                    "where id = 1"));
                QFAIL("a statement ran after the connection dropped");
            } catch (const db::DbError &error) {
                QCOMPARE(error.kind(), db::DbErrorKind::ConnectionLost);
                QVERIFY(error.message().contains(lostConnection));
            }
            // The transaction still counts as open until the caller rolls back.
            QVERIFY(s.connection.inTransaction());
        }
        s.connection.rollback();
        QVERIFY(!s.connection.inTransaction());
        // The update made before the drop died with its session.
        QCOMPARE(s.scalar(QStringLiteral("select Name from hl_Books where id = 1")).toString(),
                 QStringLiteral("Война и мир"));
        // A session of its own again: the Jet functions are there.
        QCOMPARE(s.scalar(QStringLiteral("select Year(CDate('2026-03-01'))")).toInt(), 2026);
    }

    void registerBrowserKeepsItsRows()
    {
        LUMBREL_REQUIRE_PG(cluster);
        Session s(cluster);
        auto browser = std::make_unique<TFormRegisterBrowser>(QStringLiteral("Книги"));
        // The first refresh runs while connected: five rows, with the cursor put on book 3.
        browser->Refresh();
        QVERIFY(browser->Grid()->locateId(3));
        const QList<qint64> shown = ids(browser->Dataset());
        QCOMPARE(shown.size(), 5);
        // Another client adds book 6 after the drop, so only a refresh that actually reads the
        // server can show it.
        s.dropConnection();
        s.elsewhere(QStringLiteral("insert into hl_Books (id, Name) values (6, 'Новая')"));

        // This refresh meets the dead session.
        browser->Refresh();
        QVERIFY(toldOfLostConnection(s.messages));
        // After the failure, the query stays open with the old rows and cursor, and editing stays
        // enabled.
        QVERIFY(browser->Query()->isOpen());
        QCOMPARE(ids(browser->Dataset()), shown);
        QCOMPARE(browser->Grid()->currentId(), qint64(3));
        QVERIFY(browser->actEdit->isEnabled());

        // The second refresh connects again and reads book 6, while the cursor stays on book 3.
        browser->Refresh();
        QVERIFY2(s.messages.messages.isEmpty(), qPrintable(s.messages.texts().join('\n')));
        QCOMPARE(ids(browser->Dataset()), (QList<qint64>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(browser->Grid()->currentId(), qint64(3));
    }

    void dictionaryBrowserKeepsItsRows()
    {
        LUMBREL_REQUIRE_PG(cluster);
        Session s(cluster);
        std::unique_ptr<TFormBrowser> browser(
            TFormBrowser::CreateBrowser(QStringLiteral("Люди"), TBrowserInfo{}));
        // The cursor is put on person 2 before the drop.
        QVERIFY(browser->tlMain->locateId(2));
        const QList<qint64> shown = ids(browser->Dataset);
        QCOMPARE(shown, (QList<qint64>{1, 2, 7}));
        s.dropConnection();
        // Person 8 is added elsewhere and can only appear through a refresh that reached the
        // server.
        s.elsewhere(QStringLiteral("insert into hl_People (id, FIO) values (8, 'Новиков')"));

        browser->Refresh();
        QVERIFY(toldOfLostConnection(s.messages));
        QCOMPARE(ids(browser->Dataset), shown);
        QCOMPARE(browser->CurrentId(), qint64(2));

        browser->Refresh();
        QVERIFY2(s.messages.messages.isEmpty(), qPrintable(s.messages.texts().join('\n')));
        QCOMPARE(ids(browser->Dataset), (QList<qint64>{1, 2, 7, 8}));
        QCOMPARE(browser->CurrentId(), qint64(2));
    }

    // The form's checks and its save both talk to the server; either way the form stays
    // open with what was typed, and OK saves once the connection is back.
    void editFormKeepsWhatWasTyped_data()
    {
        // With uniqueCheck, the form asks the server whether the name is unique before saving, so
        // the lost connection is met at that check rather than at the save.
        QTest::addColumn<bool>("uniqueCheck");
        QTest::newRow("at the save") << false;
        QTest::newRow("at the check of a unique name") << true;
    }
    void editFormKeepsWhatWasTyped()
    {
        QFETCH(bool, uniqueCheck);
        LUMBREL_REQUIRE_PG(cluster);
        Session s(cluster);
        TDictionary dictionary;
        db::Query *query = s.openPeople(dictionary, 7);
        QVERIFY(query);
        TEditFormGenerator generator(dictionary.MainTable.get(), dictionary.ResultQuery.get());
        // Mode 1 edits person 7, the row openPeople located.
        generator.Generate(1, 0, -1, QString());
        TFormEditTemplate *form = generator.Form.get();
        if (uniqueCheck)
            form->EditController->UniqueDefs = QStringList{QStringLiteral("FIO")};
        auto *fio = form->findChild<QLineEdit *>(QStringLiteral("edFIO"));
        // Two fields are typed, and both must survive the failed save.
        auto *address = form->findChild<QLineEdit *>(QStringLiteral("edAdress"));
        fio->setText(QStringLiteral("Сидоров-Водкин"));
        address->setText(QStringLiteral("Тверская, 1"));
        // The connection drops after typing and before OK.
        s.dropConnection();

        form->btnOK->click();
        QVERIFY(toldOfLostConnection(s.messages));
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(fio->text(), QStringLiteral("Сидоров-Водкин"));
        QCOMPARE(address->text(), QStringLiteral("Тверская, 1"));
        // The query was not left in edit state, and person 7 still shows the stored name.
        QCOMPARE(query->state(), db::DatasetState::Browse);
        QCOMPARE(query->value(QStringLiteral("FIO")).toString(), QStringLiteral("Сидоров"));

        // Pressing OK again on the same form reconnects and saves once: one history row for the
        // one edit.
        form->btnOK->click();
        QVERIFY2(s.messages.messages.isEmpty(), qPrintable(s.messages.texts().join('\n')));
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(s.scalar(QStringLiteral("select FIO from hl_People where id = 7")).toString(),
                 QStringLiteral("Сидоров-Водкин"));
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from hl_People_history")).toInt(), 1);
    }
};

LUMBREL_TEST(TestDroppedConnection)
#include "tst_dropped_connection.moc"
