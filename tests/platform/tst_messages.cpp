#include "TestRunner.h"
#include "platform/messages/Messages.h"

#include <QtTest>

namespace {

class Recorder : public Messages {
public:
    QString caption, text;
    MessageIcon icon = MessageIcon::Question;
    void show(MessageIcon i, const QString &c, const QString &t) override
    {
        icon = i;
        caption = c;
        text = t;
    }
    bool ask(const QString &, const QString &) override { return true; }
    QString openFileName(const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
};

} // namespace

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void captionsFollowTheKind()
    {
        Recorder r;
        installMessages(&r);
        ShowWarning(QStringLiteral("a"));
        QCOMPARE(r.caption, QStringLiteral("Внимание"));
        QCOMPARE(r.icon, MessageIcon::Warning);
        ShowInfo(QStringLiteral("b"));
        QCOMPARE(r.caption, QStringLiteral("Информация"));
        QCOMPARE(r.icon, MessageIcon::Information);
        QCOMPARE(r.text, QStringLiteral("b"));
        QVERIFY(AskQuestion(QStringLiteral("?")));
        installMessages(nullptr);
        QVERIFY(!AskQuestion(QStringLiteral("?")));
    }
};
LUMBREL_TEST(TestMessages)
#include "tst_messages.moc"
