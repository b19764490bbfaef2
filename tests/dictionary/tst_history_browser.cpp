#include "BrowserFixture.h"
#include "TestRunner.h"
#include "browse/f_HistoryBrowser.h"
#include "edit/f_EditTemplate.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using browsertest::Fixture;

namespace {

// Sets one editor of the generated form and presses OK.
DialogHandler setEditor(const QString &editor, const QString &text)
{
    return [editor, text](QDialog &dialog) {
        auto &form = static_cast<TFormEditTemplate &>(dialog);
        form.findChild<QLineEdit *>(editor)->setText(text);
        form.btnOK->click();
        return dialog.result();
    };
}

} // namespace

class TestHistoryBrowser : public QObject {
    Q_OBJECT
private slots:
    void colourReadsBlueGreenRed()
    {
        // $FFAA00 is $BBGGRR: blue FF, green AA, red 00.
        const QColor colour = TFormHistoryBrowser::ChangedColor();
        QCOMPARE(colour.blue(), 0xFF);
        QCOMPARE(colour.green(), 0xAA);
        QCOMPARE(colour.red(), 0x00);
    }

    void versionsWithChangedCellsMarked_data()
    {
        QTest::addColumn<int>("edits");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("changed"); // per line: the marked columns among ФИО, Адрес
        QTest::newRow("never edited") << 0 << QStringList{"Иванов"} << QStringList{""};
        QTest::newRow("edited twice")
            << 2 << QStringList{"Иванов", "Петров", "Петров"} << QStringList{"", "FIO", "Adress"};
    }
    void versionsWithChangedCellsMarked()
    {
        QFETCH(int, edits);
        QFETCH(QStringList, names);
        QFETCH(QStringList, changed);
        Fixture f;
        f.connection.execute(QStringLiteral(
            "insert into hl_People (id, FIO, Adress) values (1, 'Иванов', 'Тверь')"));
        auto b = browsertest::open(QStringLiteral("Люди"));
        QVERIFY(b->LocateId(1));
        QVERIFY(b->actHistory->isEnabled());
        if (edits > 0) {
            f.answerDialogs(setEditor(QStringLiteral("edFIO"), QStringLiteral("Петров")));
            b->actEdit->trigger();
            f.answerDialogs(setEditor(QStringLiteral("edAdress"), QStringLiteral("Ржев")));
            b->actEdit->trigger();
        }

        QString title;
        QStringList lines, marks;
        bool readOnly = false;
        int afterRefresh = -1;
        f.answerDialogs([&](QDialog &dialog) {
            auto *history = qobject_cast<TFormHistoryBrowser *>(&dialog);
            if (!history)
                return int(QDialog::Rejected);
            QAbstractItemModelTester tester(history->tlMain->model(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            title = history->windowTitle();
            widgets::DatasetModel *data = history->Dataset;
            const int fio = data->columnOfField(QStringLiteral("FIO"));
            const int adress = data->columnOfField(QStringLiteral("Adress"));
            for (int row = 0; row < data->rowCount(); ++row) {
                lines << data->displayText(row, fio);
                QStringList marked;
                for (int column : {fio, adress}) {
                    const widgets::CellStyle style = data->cellStyle(row, column, false);
                    if (style.background == TFormHistoryBrowser::ChangedColor() &&
                        style.foreground == QColor(Qt::black))
                        marked << data->fieldName(column);
                }
                marks << marked.join(QLatin1Char(','));
            }
            readOnly = !history->actAdd->isVisible() && !history->actEdit->isEnabled() &&
                       !history->actDel->isVisible() && !history->actHistory->isVisible() &&
                       !history->actAddChild->isVisible() && !history->actDesign->isVisible();
            history->actRefresh->trigger();
            afterRefresh = data->rowCount();
            return int(QDialog::Rejected);
        });
        b->actHistory->trigger();
        QCOMPARE(title, QStringLiteral("История (Люди)"));
        QCOMPARE(lines, names);
        QCOMPARE(marks, changed);
        QVERIFY(readOnly);
        QCOMPARE(afterRefresh, names.size());
    }
};

LUMBREL_TEST(TestHistoryBrowser)
#include "tst_history_browser.moc"
