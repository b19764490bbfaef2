/*
 * Exercises deleting, restoring, cutting and pasting rows of the "Разделы" tree browser against
 * the Fixture's database. Deletion is checked both in the browser and in tst_Sections through
 * deletedIds. Confirmation questions are answered from f.messages.answers, which each test fills
 * before it triggers the action. testsupport::refuseWrites is called so that a chosen write to id
 * 4 is refused with a given text. The tests then check that a failure partway through a subtree or
 * a multi-row paste leaves everything as stored, leaves no transaction open and reports the text
 * once. Tree shapes are compared as indented lines after expandAll.
 */
#include "BrowserFixture.h"
#include "RefusingTrigger.h"
#include "TestRunner.h"

#include <QAction>
#include <QtTest>

using browsertest::Fixture;

namespace {

// Lists the ids of rows marked deleted (Del not 0) in ascending order, joined by commas. For
// example, deleting Проза gives "2,4"; an empty string means nothing is deleted.
QString deletedIds(Fixture &f)
{
    db::Query query(&f.connection);
    query.setSql(QStringLiteral("select id from tst_Sections where Del <> 0 order by id"));
    query.open();
    QStringList ids;
    for (query.first(); !query.eof(); query.next())
        ids << query.field(0).asString();
    return ids.join(QLatin1Char(','));
}

} // namespace

class TestBrowserTree : public QObject {
    Q_OBJECT
private slots:
    void deleteMarksTheSubtree_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<qint64>("focused");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<qint64>("returnTo");
        // returnTo is the current row after the delete. It is the next remaining row 3, or the
        // previous row 3 when the last row 5 goes, or 5 when the whole tree goes; -1 skips the
        // check for the cycle.
        QTest::newRow("branch") << QString() << qint64(2) << "2,4" << qint64(3);
        QTest::newRow("leaf") << QString() << qint64(4) << "4" << qint64(3);
        QTest::newRow("last row") << QString() << qint64(5) << "5" << qint64(3);
        QTest::newRow("whole tree") << QString() << qint64(1) << "1,2,3,4" << qint64(5);
        // 6 and 7 name each other as parent, 8 hangs below 7.
        QTest::newRow("cycle") << "insert into tst_Sections (id, Name, Parent_ID) values "
                                  "(6, 'Круг', 7), (7, 'Круг 2', 6), (8, 'Лист', 7)"
                               << qint64(6) << "6,7,8" << qint64(-1);
    }
    void deleteMarksTheSubtree()
    {
        QFETCH(QString, extra);
        QFETCH(qint64, focused);
        QFETCH(QString, deleted);
        QFETCH(qint64, returnTo);
        Fixture f;
        // Extra rows are inserted before the browser opens, so they are part of the loaded tree.
        if (!extra.isEmpty())
            f.connection.execute(extra);
        auto b = browsertest::open(QStringLiteral("Разделы"));
        QVERIFY(b->LocateId(focused));
        // One yes answers the single confirmation question, and the whole subtree is marked under
        // it.
        f.messages.answers.enqueue(true);
        b->actDel->trigger();
        QCOMPARE(f.messages.questions, QStringList{QStringLiteral("Вы хотите удалить запись?")});
        QCOMPARE(deletedIds(f), deleted);
        // The row itself records who deleted it; the rows below keep their bookkeeping.
        QCOMPARE(
            f.value(QStringLiteral("select Editor from tst_Sections where id = %1").arg(focused))
                .toInt(),
            1);
        QCOMPARE(
            f.value(QStringLiteral("select count(*) from tst_Sections where Editor is not null"))
                .toInt(),
            1);
        // Every deleted id, the focused row included, has left the browser's dataset, so rowOfId
        // gives -1.
        for (const QString &id : deleted.split(QLatin1Char(',')))
            QCOMPARE(b->Dataset->rowOfId(id.toLongLong()), -1);
        if (returnTo >= 0)
            QCOMPARE(b->CurrentId(), returnTo);

        // Shown again among the deleted rows, the row comes back alone: its subtree stays
        // deleted, as a row below deleted on its own earlier must.
        b->actShowDeleted->trigger();
        // In the deleted view the row must be locatable, and only Restore, not Delete, is offered
        // for it.
        QVERIFY(b->LocateId(focused));
        QVERIFY(b->actRestore->isEnabled());
        QVERIFY(!b->actDel->isEnabled());
        f.messages.answers.enqueue(true);
        b->actRestore->trigger();
        QCOMPARE(f.messages.questions.last(), QStringLiteral("Вы хотите восстановить запись?"));
        // The ids still expected deleted are the list without the focused one: "2,4" leaves "4",
        // the whole tree leaves "2,3,4", and the cycle leaves "7,8".
        QStringList below = deleted.split(QLatin1Char(','));
        below.removeAll(QString::number(focused));
        QCOMPARE(deletedIds(f), below.join(QLatin1Char(',')));
        QCOMPARE(b->CurrentId(), focused);
    }

    void refusedQuestionDeletesNothing()
    {
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        QVERIFY(b->LocateId(2));
        // Answering no leaves every row undeleted and all five lines listed.
        f.messages.answers.enqueue(false);
        b->actDel->trigger();
        QCOMPARE(deletedIds(f), QString());
        QCOMPARE(b.lines().size(), 5);
    }

    void failedSubtreeLeavesEverythingAsItWas()
    {
        Fixture f;
        // Only the Del update of row 4 is refused. Row 4 lies below the deleted row 2, so the
        // failure happens partway through the subtree.
        testsupport::refuseWrites(f.connection, QStringLiteral("tst_refuse"),
                                  QStringLiteral("tst_Sections"), QStringLiteral("update of Del"),
                                  QStringLiteral("new.id = 4"), QStringLiteral("refused"));
        auto b = browsertest::open(QStringLiteral("Разделы"));
        QVERIFY(b->LocateId(2));
        f.messages.answers.enqueue(true);
        b->actDel->trigger();
        QCOMPARE(deletedIds(f), QString()); // row 2 rolled back with its subtree
        // The refusal reaches the user as one message carrying the database's text, and the
        // transaction is closed.
        QCOMPARE(f.messages.messages.size(), 1);
        QVERIFY(f.messages.messages[0].text.contains(QStringLiteral("refused")));
        QVERIFY(!f.connection.inTransaction());
        QCOMPARE(b.lines().size(), 5);
    }

    void cutAndPaste_data()
    {
        QTest::addColumn<qint64>("cut");
        QTest::addColumn<qint64>("target"); // -1: to the root
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("warning");
        const QString none;
        // Lines list the expanded tree top down, two spaces per depth. "Onto itself" leaves the
        // tree as it was without a warning. Pasting Книги below its descendant Романы is refused
        // with a warning.
        QTest::newRow("to another parent")
            << qint64(4) << qint64(3)
            << QStringList{"Книги", "  Проза", "  Поэзия", "    Романы", "Музыка"} << none;
        QTest::newRow("to the root")
            << qint64(2) << qint64(-1)
            << QStringList{"Книги", "  Поэзия", "Проза", "  Романы", "Музыка"} << none;
        QTest::newRow("onto itself")
            << qint64(2) << qint64(2)
            << QStringList{"Книги", "  Проза", "    Романы", "  Поэзия", "Музыка"} << none;
        QTest::newRow("under its descendant")
            << qint64(1) << qint64(4)
            << QStringList{"Книги", "  Проза", "    Романы", "  Поэзия", "Музыка"}
            << "Нельзя вставить запись в её собственную ветвь";
    }
    void cutAndPaste()
    {
        QFETCH(qint64, cut);
        QFETCH(qint64, target);
        QFETCH(QStringList, lines);
        QFETCH(QString, warning);
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        // Nothing is cut yet, so paste starts disabled.
        QVERIFY(!b->actPasteNodes->isEnabled());
        QVERIFY(b->LocateId(cut));
        b->actCutNodes->trigger();
        QVERIFY(b->CutIds.Contains(qint32(cut)));
        widgets::CellStyle style;
        b->styleCell(b->Dataset->rowOfId(cut), 0, false, style);
        // A cut row is drawn with a grey background in column 0.
        QCOMPARE(style.background, std::optional<QColor>(QColor(0xC0, 0xC0, 0xC0)));
        if (target >= 0) {
            QVERIFY(b->LocateId(target));
            b->actPasteNodes->trigger();
        } else {
            b->actPasteToRoot->trigger();
        }
        b->tlMain->expandAll();
        QCOMPARE(b.lines(), lines);
        QStringList warnings;
        for (const auto &message : f.messages.messages)
            warnings << message.text;
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
        // A completed paste empties CutIds; a refused one keeps the single cut id.
        QCOMPARE(b->CutIds.GetCount(), warning.isEmpty() ? 0 : 1);
    }

    // Several cut rows move together or not at all: the database refusing one keeps the
    // others where they were, and the list shows the rows as stored.
    void aRefusedPasteMovesNothing()
    {
        Fixture f;
        testsupport::refuseWrites(f.connection, QStringLiteral("no_move"),
                                  QStringLiteral("tst_Sections"), QStringLiteral("update"),
                                  QStringLiteral("new.id = 4"), QStringLiteral("отказ базы"));
        auto b = browsertest::open(QStringLiteral("Разделы"));
        // Mode 2 lets several rows be checked, so the cut takes both checked rows 3 and 4.
        b->SetMode(2);
        for (qint64 id : {3, 4})
            b->Dataset->setChecked(b->Dataset->rowOfId(id), true);
        b->actCutNodes->trigger();
        QCOMPARE(b->CutIds.GetCount(), 2);
        QVERIFY(b->LocateId(5));
        // Pasting under Музыка (5) would move 3 and 4. The refusal for 4 must keep 3 where it was
        // too, so no row ends with Parent_ID 5.
        b->actPasteNodes->trigger();
        QCOMPARE(f.messages.messages.size(), 1);
        QVERIFY(f.messages.messages[0].text.contains(QStringLiteral("отказ базы")));
        QCOMPARE(f.value(QStringLiteral("select count(*) from tst_Sections where Parent_ID = 5"))
                     .toInt(),
                 0);
        b->tlMain->expandAll();
        QCOMPARE(b.lines(), (QStringList{"Книги", "  Проза", "    Романы", "  Поэзия", "Музыка"}));
        QVERIFY(!f.connection.inTransaction());
    }
};

LUMBREL_TEST(TestBrowserTree)
#include "tst_browser_tree.moc"
