// The program's application object: an error leaving any event handler ends in the error
// box with its reason, and the program goes on.
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "platform/db/DbError.h"
#include "platform/ui/GuardedApplication.h"

#include <QAction>
#include <QPointer>
#include <QWidget>
#include <QtTest>
#include <stdexcept>

// Checks that GuardedApplication catches what escapes a handler: the error box gets the reason,
// and the event loop keeps delivering events.
class TestEventGuard : public QObject {
    Q_OBJECT
    GuardedApplication::Observer m_runner;
    // Reasons the guard passed to the observer during the current test.
    QStringList m_caught;

private slots:
    void init()
    {
        // This test provokes the errors the runner otherwise fails a test for.
        m_caught.clear();
        m_runner =
            GuardedApplication::setObserver([this](const QString &reason) { m_caught << reason; });
    }
    void cleanup() { GuardedApplication::setObserver(m_runner); }

    void theProgramRunsOnTheGuard()
    {
        // The test binary's application object must itself be the guard, or nothing below would be
        // caught.
        QVERIFY(qobject_cast<GuardedApplication *>(QCoreApplication::instance()));
    }

    void anActionThatThrowsLeavesTheWindowAndShowsTheReason()
    {
        testsupport::RecordingMessages messages;
        QWidget window;
        auto *action = new QAction(QStringLiteral("Обновить"), &window);
        action->setShortcut(Qt::Key_F5);
        window.addAction(action);
        int runs = 0;
        // The handler throws on every run, and runs counts how often the shortcut got through.
        connect(action, &QAction::triggered, &window, [&runs] {
            ++runs;
            throw db::DbError(QStringLiteral("database disk image is malformed"));
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // F5 reaches the action through the window's shortcut, so the exception leaves a key event
        // handler.
        QTest::keyClick(&window, Qt::Key_F5);
        QCOMPARE(runs, 1);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].icon, MessageIcon::Error);
        QCOMPARE(messages.messages[0].caption, QStringLiteral("Внимание"));
        QCOMPARE(messages.messages[0].text, QStringLiteral("database disk image is malformed"));
        QCOMPARE(m_caught, QStringList{QStringLiteral("database disk image is malformed")});
        // The error neither closes nor hides the window.
        QVERIFY(window.isVisible());

        // The event loop goes on: the same key reaches the action again.
        QTest::keyClick(&window, Qt::Key_F5);
        QCOMPARE(runs, 2);
        QCOMPARE(messages.messages.size(), 2);
    }

    void queuedWorkIsGuardedToo_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        // A std::exception shows its what() text; kind 0 throws a runtime_error.
        QTest::newRow("standard error") << 0 << "нет места на диске";
        // Anything that is not a standard exception, here an int, gets a fixed generic text.
        QTest::newRow("anything else") << 1 << "Неизвестная ошибка";
    }
    void queuedWorkIsGuardedToo()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        testsupport::RecordingMessages messages;
        QObject receiver;
        bool after = false;
        QMetaObject::invokeMethod(
            &receiver,
            [kind] {
                if (kind == 0)
                    throw std::runtime_error("нет места на диске");
                throw 42;
            },
            Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            &receiver, [&after] { after = true; }, Qt::QueuedConnection);
        // Delivers both queued calls now. The second one must still run after the first one threw.
        QCoreApplication::sendPostedEvents(&receiver);
        QCOMPARE(messages.texts(), QStringList{reason});
        QVERIFY(after);
    }
};
LUMBREL_TEST(TestEventGuard)
#include "tst_event_guard.moc"
