/*
 * GUI tests for TFormHistoryBrowser, opened through the History action of a dictionary browser on
 * "Люди". Rows are changed through the generated edit form: each answerDialogs call queues a
 * handler that runs when the next modal dialog appears. The history handlers inspect the dialog,
 * read its model and then reject it, so the test goes on once trigger returns. The checks cover
 * the changed-cell colour, which cells are marked in each version line and the read-only state of
 * the actions. They also check the line count after a refresh and that marking follows the sorted
 * order of the view.
 */
#include "BrowserFixture.h"
#include "TestRunner.h"
#include "browse/f_HistoryBrowser.h"
#include "edit/f_EditTemplate.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

using browsertest::Fixture;

namespace {

// Sets one editor of the generated form and presses OK.
DialogHandler setEditor(const QString &editor, const QString &text)
{
    // The handler assumes the next dialog is the generated edit form; it returns the dialog's own
    // result so that accepting through OK counts as a save.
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

    // Per case: how many edits to make, the expected FIO of each history line, and the marked
    // columns of each line. The first line has nothing above it to compare against, so its mark is
    // always empty.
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
            // Each edit queues its handler before triggering Edit; the first changes FIO and the
            // second Adress. Two edits give three lines: two earlier versions plus the current
            // row.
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
            // Any other dialog is rejected so that a stray window cannot block the modal loop.
            if (!history)
                return int(QDialog::Rejected);
            // The model tester reports inconsistencies in the tree's model as QtTest failures
            // while the dialog is open.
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
                    // A cell counts as marked only when both the background is the changed colour
                    // and the text is black.
                    const widgets::CellStyle style = data->cellStyle(row, column, false);
                    if (style.background == TFormHistoryBrowser::ChangedColor() &&
                        style.foreground == QColor(Qt::black))
                        marked << data->fieldName(column);
                }
                marks << marked.join(QLatin1Char(','));
            }
            // The browser counts as read-only only if adding, deleting, history, child and design
            // actions are all hidden and Edit is disabled.
            readOnly = !history->actAdd->isVisible() && !history->actEdit->isEnabled() &&
                       !history->actDel->isVisible() && !history->actHistory->isVisible() &&
                       !history->actAddChild->isVisible() && !history->actDesign->isVisible();
            // Refresh must leave as many lines as before; this is compared with the expected
            // names.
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

    // Sorted by the address (a click on its header), the lines run: current version (Ржев),
    // first (Иванов, Тверь), second (Петров, Тверь); each is marked against the line shown
    // above it, not against the version before it.
    void highlightFollowsTheLinesAsSorted()
    {
        Fixture f;
        f.connection.execute(QStringLiteral(
            "insert into hl_People (id, FIO, Adress) values (1, 'Иванов', 'Тверь')"));
        auto b = browsertest::open(QStringLiteral("Люди"));
        QVERIFY(b->LocateId(1));
        f.answerDialogs(setEditor(QStringLiteral("edFIO"), QStringLiteral("Петров")));
        b->actEdit->trigger();
        f.answerDialogs(setEditor(QStringLiteral("edAdress"), QStringLiteral("Ржев")));
        b->actEdit->trigger();

        QStringList lines, marks;
        f.answerDialogs([&](QDialog &dialog) {
            auto *history = qobject_cast<TFormHistoryBrowser *>(&dialog);
            if (!history)
                return int(QDialog::Rejected);
            // The dialog is shown and its window exposed so that the header click lands on real
            // geometry.
            history->resize(900, 400);
            history->show();
            if (!QTest::qWaitForWindowExposed(history))
                return int(QDialog::Rejected);
            widgets::DatasetModel *data = history->Dataset;
            const int fio = data->columnOfField(QStringLiteral("FIO"));
            const int adress = data->columnOfField(QStringLiteral("Adress"));
            QHeaderView *header = history->tlMain->view()->header();
            // The Adress column is widened to 120 and moved first; clicking at x + 60 hits its
            // middle and sorts by address.
            header->resizeSection(adress, 120);
            header->moveSection(header->visualIndex(adress), 0);
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(adress) + 60, header->height() / 2));
            // Lines and marks are read through the view's model, not Dataset, so they come in
            // display order and the colours come from BackgroundRole.
            auto *model = history->tlMain->model();
            for (int line = 0; line < model->rowCount(); ++line) {
                const QModelIndex index = model->index(line, fio);
                lines << model->data(index).toString() + QLatin1Char(' ') +
                             model->data(index.siblingAtColumn(adress)).toString();
                QStringList marked;
                for (int column : {fio, adress})
                    if (model->data(index.siblingAtColumn(column), Qt::BackgroundRole)
                            .value<QColor>() == TFormHistoryBrowser::ChangedColor())
                        marked << data->fieldName(column);
                marks << marked.join(QLatin1Char(','));
            }
            return int(QDialog::Rejected);
        });
        b->actHistory->trigger();
        // Ржев sorts before Тверь. The second line differs from the first in both columns, and the
        // third differs from the second only in FIO.
        QCOMPARE(lines, (QStringList{"Петров Ржев", "Иванов Тверь", "Петров Тверь"}));
        QCOMPARE(marks, (QStringList{"", "FIO,Adress", "FIO"}));
    }
};

LUMBREL_TEST(TestHistoryBrowser)
#include "tst_history_browser.moc"
