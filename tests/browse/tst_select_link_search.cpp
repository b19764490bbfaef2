// Searching the rows of the link selection dialog.
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "browse/f_SelectIdLink.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

class TestSelectLinkSearch : public QObject {
    Q_OBJECT
private slots:
    // The list is filled by hand with four items whose ids run from 10 to 13 in list order.
    // RecordingMessages captures the message boxes, so the not-found notices can be counted.
    void typingFindsAndFindNextSaysNotFound()
    {
        testsupport::RecordingMessages messages;
        TFormSelectIdLink dialog;
        const QStringList names{QStringLiteral("Детектив"), QStringLiteral("Детская"),
                                QStringLiteral("История"), QStringLiteral("Классика")};
        for (int i = 0; i < names.size(); ++i) {
            auto *item = new QListWidgetItem(names[i], dialog.lstLinks);
            item->setData(Qt::UserRole, i + 10);
        }
        dialog.show();

        // Typing goes to the first row containing the text; a character that matches
        // nothing is taken back.
        QTest::keyClicks(dialog.edSearch, QStringLiteral("c"));
        // No name contains the Latin c, so the typed character is taken back and the search text
        // stays empty.
        QCOMPARE(dialog.edSearch->text(), QString());
        dialog.lstLinks->setCurrentRow(3);
        dialog.btnFind->click(); // an empty text goes to the first row
        QCOMPARE(dialog.SelectedId(), 10);
        // The search ignores case, so ИЯ finds История, id 12.
        dialog.edSearch->setText(QStringLiteral("ИЯ"));
        dialog.btnFind->click();
        QCOMPARE(dialog.SelectedId(), 12);

        // Both Детектив and Детская contain дет; Find goes to the first of them, id 10.
        dialog.edSearch->setText(QStringLiteral("дет"));
        dialog.btnFind->click();
        QCOMPARE(dialog.SelectedId(), 10);
        // Down in the search field goes to the next match, Детская.
        QTest::keyClick(dialog.edSearch, Qt::Key_Down);
        QCOMPARE(dialog.SelectedId(), 11);
        QVERIFY(messages.messages.isEmpty());
        // There is no match after Детская, so Find next stays on id 11 and shows a single
        // Информация box saying Не найдено.
        dialog.btnFindNext->click();
        QCOMPARE(dialog.SelectedId(), 11);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].caption, QStringLiteral("Информация"));
        QCOMPARE(messages.messages[0].text, QStringLiteral("Не найдено"));
        // Up goes back to the previous match; pressing Up again on the first match reports not
        // found a second time.
        QTest::keyClick(dialog.edSearch, Qt::Key_Up);
        QCOMPARE(dialog.SelectedId(), 10);
        QTest::keyClick(dialog.edSearch, Qt::Key_Up);
        QCOMPARE(messages.messages.size(), 2);

        // Enter in the search text neither picks nor closes.
        QTest::keyClick(dialog.edSearch, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
    }
};

LUMBREL_TEST(TestSelectLinkSearch)
#include "tst_select_link_search.moc"
