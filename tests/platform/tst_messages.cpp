/*
 * Checks that ShowWarning and ShowInfo record the caption, icon and text of their kind, and that
 * AskQuestion takes its answer from the queue of the installed RecordingMessages. The recorder
 * lives only in the inner scope, and once it is gone a question is answered No.
 */
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "platform/messages/Messages.h"

#include <QtTest>

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void captionsFollowTheKind()
    {
        {
            testsupport::RecordingMessages r;
            ShowWarning(QStringLiteral("a"));
            QCOMPARE(r.messages.last().caption, QStringLiteral("Внимание"));
            QCOMPARE(r.messages.last().icon, MessageIcon::Warning);
            ShowInfo(QStringLiteral("b"));
            QCOMPARE(r.messages.last().caption, QStringLiteral("Информация"));
            QCOMPARE(r.messages.last().icon, MessageIcon::Information);
            QCOMPARE(r.messages.last().text, QStringLiteral("b"));
            // The queued true becomes the answer to the next question.
            r.answers.enqueue(true);
            QVERIFY(AskQuestion(QStringLiteral("?")));
        }
        // With no recorder installed, a question is answered No.
        QVERIFY(!AskQuestion(QStringLiteral("?")));
    }
};
LUMBREL_TEST(TestMessages)
#include "tst_messages.moc"
