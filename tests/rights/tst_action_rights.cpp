/*
 * Checks how a rights checker turns actions on and off. checkerWith builds a checker with two
 * rights of kind 1: one with level 2 and a local name, and one with level 0. CheckAction is
 * expected to leave an action enabled only for an administrator, or when a right of the asked kind
 * with a nonzero level matches by name or local name, ignoring letter case. ApplyLinks reads
 * "action;object;kind" lines from a linker over a form and checks each named action. A disabled
 * action then stays off against later attempts to enable it.
 */
#include "TestRunner.h"
#include "rights/ActionObjectLinker.h"
#include "rights/RightChecker.h"

#include <QAction>
#include <QActionGroup>
#include <QWidget>
#include <QtTest>

namespace {

// The two numbers are the object kind and the level, so "Closed" matches by name but its level 0
// grants nothing.
TRightChecker checkerWith(bool admin)
{
    TRightChecker checker;
    checker.IsAdmin = admin;
    checker.Rights.push_back({QStringLiteral("Books"), QStringLiteral("Книги"), 1, 2});
    checker.Rights.push_back({QStringLiteral("Closed"), QString(), 1, 0});
    return checker;
}

} // namespace

class TestActionRights : public QObject {
    Q_OBJECT
private slots:
    void checkAction_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("localName");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("kind 1 listed") << false << 1 << "Books"
                                       << "" << true;
        QTest::newRow("letter case ignored") << false << 1 << "bOOKS"
                                             << "" << true;
        QTest::newRow("by local name") << false << 1 << ""
                                       << "книги" << true;
        // Only kind 1 rights are held, so the same name asked under kind 2 finds nothing and the
        // action goes off.
        QTest::newRow("kind 2 not listed") << false << 2 << "Books"
                                           << "" << false;
        QTest::newRow("unknown object") << false << 1 << "Audio"
                                        << "" << false;
        QTest::newRow("level 0") << false << 1 << "Closed"
                                 << "" << false;
        // An administrator passes even with no matching right and under a kind no right has.
        QTest::newRow("admin, unknown object") << true << 2 << "Audio"
                                               << "" << true;
        QTest::newRow("admin, level 0") << true << 1 << "Closed"
                                        << "" << true;
    }
    void checkAction()
    {
        QFETCH(bool, admin);
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, localName);
        QFETCH(bool, enabled);
        const TRightChecker checker = checkerWith(admin);
        QAction action;
        CheckAction(checker, &action, kind, name, localName);
        QCOMPARE(action.isEnabled(), enabled);
    }

    void applyLinksParsesLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("enabled");
        // The action starts enabled, so true in a row whose line cannot be applied means the line
        // was skipped and the action left alone.
        QTest::newRow("right held") << "actEdit;Books;1" << true;
        QTest::newRow("kind excluded") << "actEdit;Books;2" << false;
        // Action names match in exact case: ACTEDIT finds no action, so even the unheld Audio
        // leaves actEdit on.
        QTest::newRow("action name in other case") << "ACTEDIT;Audio;1" << false;
        QTest::newRow("object name case") << "actEdit;BOOKS;1" << true;
        // A kind that is not a number, an empty object name, or fewer than two separators all get
        // the line skipped; applied with Audio, it would have disabled the action.
        QTest::newRow("kind not a number") << "actEdit;Audio;x" << true;
        QTest::newRow("empty object name") << "actEdit;;1" << true;
        QTest::newRow("no separator") << "actEdit" << true;
        QTest::newRow("one separator") << "actEdit;Audio" << true;
        QTest::newRow("unknown action") << "actNone;Audio;1" << true;
        QTest::newRow("not an action") << "child;Audio;1" << true;
    }
    void applyLinksParsesLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, enabled);
        QWidget form;
        auto *action = new QAction(&form);
        action->setObjectName(QStringLiteral("actEdit"));
        auto *child = new QWidget(&form);
        child->setObjectName(QStringLiteral("child"));
        TActionObjectLinker linker(&form);
        linker.Links = QStringList{line};
        ApplyLinks(checkerWith(false), linker);
        QCOMPARE(action->isEnabled(), enabled);
    }

    void adminKeepsEveryActionEnabled()
    {
        QWidget form;
        auto *a = new QAction(&form);
        a->setObjectName(QStringLiteral("actA"));
        auto *b = new QAction(&form);
        b->setObjectName(QStringLiteral("actB"));
        TActionObjectLinker linker(&form);
        linker.Links = {QStringLiteral("actA;Nothing;2"), QStringLiteral("actB;Closed;1")};
        ApplyLinks(checkerWith(true), linker);
        QVERIFY(a->isEnabled());
        QVERIFY(b->isEnabled());
    }

    void keptDisabledCannotBeEnabledAgain()
    {
        // The action sits in a group so that switching the group off and on, which passes the
        // group's state to its actions, is tried as well.
        QActionGroup group(nullptr);
        auto *action = new QAction(&group);
        CheckAction(checkerWith(false), action, 1, QStringLiteral("Audio"), QString());
        QVERIFY(!action->isEnabled());
        QVERIFY(IsKeptDisabled(action));
        action->setEnabled(true);
        QVERIFY(!action->isEnabled());
        action->setDisabled(false);
        QVERIFY(!action->isEnabled());
        group.setEnabled(false);
        group.setEnabled(true);
        QVERIFY(!action->isEnabled());
        // Checking again does not stack handlers and keeps it off.
        CheckAction(checkerWith(false), action, 1, QStringLiteral("Audio"), QString());
        action->setEnabled(true);
        QVERIFY(!action->isEnabled());
    }

    void hasRightStopsAtFirstMatch()
    {
        TRightChecker checker;
        // Both rights are named X and lookup ignores case, so x hits the level-0 right first and
        // the level-2 one is never reached.
        checker.Rights.push_back({QStringLiteral("X"), QString(), 1, 0});
        checker.Rights.push_back({QStringLiteral("X"), QString(), 1, 2});
        QVERIFY(!checker.HasRight(1, QStringLiteral("x"), QString()));
        QVERIFY(!checker.HasRight(1, QString(), QString())); // empty names never match
    }
};
LUMBREL_TEST(TestActionRights)
#include "tst_action_rights.moc"
