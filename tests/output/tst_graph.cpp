/*
 * Tests the graph form against small scratch databases. Each test builds a Result, loads its
 * matrix into a TFormGraph and then drives the form's combo box, tree of value columns, actions
 * and mouse handlers. It checks what the form draws: chart series and points, axes, the 3D graph,
 * status bar panels, stored settings, the clipboard and printed output. init sets a Russian
 * default locale, so numbers read as "4,00", and deletes the settings key so no test sees choices
 * saved by an earlier one. cleanup clears the dialog handler that the printing test installs.
 */
#include "DbFixture.h"
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "output/f_Graph.h"
#include "platform/db/Query.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "register/Matrix.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLineSeries>
#include <QMainWindow>
#include <QPieSeries>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QValueAxis>
#include <QtDataVisualization/QBar3DSeries>
#include <QtDataVisualization/QBarDataProxy>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtTest>
#include <memory>

namespace {

// A result copied into a matrix, as the browser hands it over.
struct Result {
    // The steps run in a fixed order: the scratch file is built from the schema, a connection is
    // opened on it, the query is run on that connection, and only then does the matrix copy the
    // open query's rows.
    explicit Result(const char *schema, const char *select = "select * from t") : file(schema)
    {
        file.keepSpellings(schema);
        connection = file.connect();
        query = std::make_unique<db::Query>(connection.get());
        query->setSql(QString::fromUtf8(select));
        query->open();
        matrix.LoadFrom(*query);
    }
    // Members are destroyed in reverse order of declaration. The matrix and the query therefore go
    // before the connection they use, and the connection goes before the file.
    dbtest::ScratchDb file;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<db::Query> query;
    TMatrix matrix;
};

// Rows are inserted unsorted, and each value column has one NULL: Аудио has no Back and Видео has
// no Given. Sorted by Cat they run Аудио, Видео, Другое, Книги, which become X positions 0 to 3 in
// the tests below.
const char *lending = "create table t (Cat VARCHAR(20), Given INTEGER, Back REAL);"
                      "insert into t values ('Книги', 5, 2.5), ('Аудио', 3, NULL),"
                      " ('Видео', NULL, 1), ('Другое', 4, 4);";

// An area series keeps its points on its upper line series, so these are read in place of the area
// itself. Any other series is read as an XY series, so callers pass only line or area series.
QList<QPointF> points(QAbstractSeries *series)
{
    if (auto *area = qobject_cast<QAreaSeries *>(series))
        return area->upperSeries()->points();
    return qobject_cast<QXYSeries *>(series)->points();
}

// The key under which the form stores its choices when SettingsKey is set. init deletes it before
// every test.
QString graphKey()
{
    return QStringLiteral("\\Software\\Veltar\\Forms\\Register\\test_graph\\GraphType");
}

} // namespace

class TestGraph : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        RegistryStore().deleteKey(graphKey());
    }
    void cleanup() { setDialogHandler({}); }

    // With only text columns there is nothing to plot: no value columns, both text columns offered
    // as X and no series. Loading a second matrix into the same form replaces the lists.
    void offersNumberColumnsAsValuesAndTextAsX()
    {
        Result all_text("create table t (Name VARCHAR(20), Autor VARCHAR(20));"
                        "insert into t values ('b', 'x'), ('a', 'y');");
        TFormGraph form;
        form.Load(&all_text.matrix, QStringLiteral("Книги"));
        QCOMPARE(form.vstYValues->topLevelItemCount(), 0);
        QCOMPARE(form.cbXValue->count(), 2);
        QCOMPARE(form.cbXValue->currentIndex(), 0);
        QVERIFY(form.chart()->series().isEmpty());
        QCOMPARE(form.chart()->title(), QStringLiteral("Книги"));

        Result numbers("create table t (A INTEGER, B REAL); insert into t values (2, 1), (1, 2);");
        form.Load(&numbers.matrix, QStringLiteral("Числа"));
        // Both number columns are listed and ticked, so the two columns draw two series.
        QCOMPARE(form.vstYValues->topLevelItemCount(), 2);
        QCOMPARE(form.vstYValues->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(form.cbXValue->currentIndex(), 0); // every column is a number: the first
        QCOMPARE(form.chart()->series().size(), 2);
    }

    // Rows in X order give Given (Аудио 3, Другое 4, Книги 5) and Back (Видео 1, Другое 4, Книги
    // 2.5). A NULL leaves its X out of that series, so no point is drawn there.
    void sortsByXAndLeavesGapsAtNullRows()
    {
        Result result(lending);
        TFormGraph form;
        form.Load(&result.matrix, QStringLiteral("Журнал выдачи"));
        QCOMPARE(form.AppliedXColumn(), 0);
        // Sorted by category: Аудио, Видео, Другое, Книги.
        const QList<QAbstractSeries *> series = form.chart()->series();
        QCOMPARE(series.size(), 2);
        QCOMPARE(series[0]->name(), QStringLiteral("Given"));
        QCOMPARE(points(series[0]),
                 (QList<QPointF>{{0, 3}, {2, 4}, {3, 5}})); // Видео has no value: a gap at 1
        QCOMPARE(points(series[1]), (QList<QPointF>{{1, 1}, {2, 4}, {3, 2.5}}));
        auto *axis = qobject_cast<QCategoryAxis *>(form.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->categoriesLabels(),
                 (QStringList{QStringLiteral("Аудио"), QStringLiteral("Видео"),
                              QStringLiteral("Другое"), QStringLiteral("Книги")}));

        // Switching to an area chart redraws from the same rows, with the same gap at X 1.
        form.cbChartType->setCurrentIndex(TFormGraph::Area);
        QCOMPARE(points(form.chart()->series().value(0)), (QList<QPointF>{{0, 3}, {2, 4}, {3, 5}}));

        // Unticking a column takes its series away.
        form.vstYValues->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(form.chart()->series().size(), 1);
        QCOMPARE(form.chart()->series()[0]->name(), QStringLiteral("Back"));
    }

    // A single row gives one point per column. Line and area charts draw nothing from it; bars and
    // pies draw one series for each of the two value columns.
    void singleRowDrawsBarsAndPiesOnly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("series");
        QTest::newRow("line") << int(TFormGraph::Line) << 0;
        QTest::newRow("bars") << int(TFormGraph::Bar) << 2;
        QTest::newRow("pie") << int(TFormGraph::Pie) << 2;
        QTest::newRow("area") << int(TFormGraph::Area) << 0;
    }
    void singleRowDrawsBarsAndPiesOnly()
    {
        QFETCH(int, kind);
        QFETCH(int, series);
        Result result("create table t (Cat VARCHAR(20), A INTEGER, B REAL);"
                      "insert into t values ('Книги', 5, 2.5);");
        TFormGraph form;
        form.Load(&result.matrix, QStringLiteral("t"));
        form.cbChartType->setCurrentIndex(kind);
        const QList<QAbstractSeries *> drawn = form.chart()->series();
        QCOMPARE(drawn.size(), series);
        for (QAbstractSeries *one : drawn) {
            // A bar series holds one set with one value. A pie holds one slice, labelled with the
            // row's category.
            if (auto *bars = qobject_cast<QBarSeries *>(one)) {
                QCOMPARE(bars->barSets().size(), 1);
                QCOMPARE(bars->barSets()[0]->count(), 1);
            } else {
                auto *pie = qobject_cast<QPieSeries *>(one);
                QVERIFY(pie);
                QCOMPARE(pie->count(), 1);
                QCOMPARE(pie->slices()[0]->label(), QStringLiteral("Книги"));
            }
        }
    }

    // The side-by-side toggle is enabled only for bar charts. It merges the per-column series into
    // one bar series with a set per column.
    void barsSideBySideOnlyWhereTheKindAllows()
    {
        Result result(lending);
        TFormGraph form;
        form.Load(&result.matrix, QStringLiteral("t"));
        QVERIFY(!form.actRow->isEnabled());
        form.cbChartType->setCurrentIndex(TFormGraph::Bar);
        QVERIFY(form.actRow->isEnabled());
        QCOMPARE(form.chart()->series().size(), 2); // one series a column, drawn over each other
        form.actRow->setChecked(true);
        QCOMPARE(form.chart()->series().size(), 1);
        auto *bars = qobject_cast<QBarSeries *>(form.chart()->series()[0]);
        QCOMPARE(bars->barSets().size(), 2);
        // A Null value keeps its row's place empty.
        QCOMPARE(bars->barSets()[0]->at(1), 0.0);
        QCOMPARE(bars->barSets()[0]->at(3), 5.0);
        form.cbChartType->setCurrentIndex(TFormGraph::Pie);
        QVERIFY(!form.actRow->isEnabled());
    }

    // The stored value is a chart kind index. The combo holds four kinds, 0 to 3, so 4 and -1 are
    // outside that range and the form falls back to kind 0, the line chart.
    void keepsChoicesUnderTheBrowsersKey_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("pie") << 2 << 2;
        QTest::newRow("too large") << 4 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    // The first form stores kind 1 (bars) under "Value", along with the four toggles. The test
    // then overwrites "Value" and clears "Row" directly in the store, so the second form can only
    // get these values by reading them back from it.
    void keepsChoicesUnderTheBrowsersKey()
    {
        QFETCH(int, stored);
        QFETCH(int, expected);
        Result result(lending);
        {
            TFormGraph form;
            form.SettingsKey = graphKey();
            form.Load(&result.matrix, QStringLiteral("t"));
            form.cbChartType->setCurrentIndex(TFormGraph::Bar);
            form.act3D->setChecked(true);
            form.actRow->setChecked(true);
            form.actLegend->setChecked(true);
            form.actReverse->setChecked(true);
            form.reject(); // closing writes
        }
        RegistryStore store;
        QVERIFY(store.openKey(graphKey(), false));
        QCOMPARE(store.readInteger(QStringLiteral("Value")), 1);
        for (const char *name : {"3D", "Row", "Legend", "Reverse"})
            QVERIFY(store.readBool(QLatin1String(name)));
        store.writeInteger(QStringLiteral("Value"), stored);
        store.writeBool(QStringLiteral("Row"), false);
        store.closeKey();

        TFormGraph again;
        again.SettingsKey = graphKey();
        again.Load(&result.matrix, QStringLiteral("t"));
        QCOMPARE(again.cbChartType->currentIndex(), expected);
        QVERIFY(again.act3D->isChecked());
        QVERIFY(!again.actRow->isChecked());
        QVERIFY(again.actLegend->isChecked());
        QVERIFY(again.chart()->legend()->isVisible());
        QVERIFY(again.actReverse->isChecked());
        // A pie has no vertical axis, so the reversed axis is checked only for the other kinds.
        if (expected != TFormGraph::Pie)
            QVERIFY(again.chart()->axes(Qt::Vertical).value(0)->isReverse());
    }

    // The 20000 rows form a saw of V = N mod 100, with one peak of 1000 at N 12345 and one dip of
    // -50 at N 777. The last row is 19999, with the value 99.
    void manyPointsKeepTheirShapeAndZoomInToFullDetail()
    {
        // A saw of 20000 rows with one peak and one dip.
        Result result("create table t (N INTEGER, V REAL);"
                      "with recursive r(n) as (select 0 union all select n + 1 from r"
                      " where n < 19999) insert into t select n, case n when 12345 then 1000"
                      " when 777 then -50 else n % 100 end from r;");
        TFormGraph form;
        form.Load(&result.matrix, QStringLiteral("t"));
        // Every column is a number, so N is the X and is also ticked as a value. Unticking it
        // leaves V as the only series.
        form.vstYValues->topLevelItem(0)->setCheckState(0, Qt::Unchecked); // N is the X
        auto *line = qobject_cast<QLineSeries *>(form.chart()->series().value(0));
        QVERIFY(line);
        const QList<QPointF> shown = line->points();
        // Decimation caps the drawn points at kDecimateAbove while keeping the first and last
        // points, the peak and the dip, still in X order.
        QVERIFY2(shown.size() <= TFormGraph::kDecimateAbove,
                 qPrintable(QString::number(shown.size())));
        for (const QPointF &kept :
             {QPointF(0, 0), QPointF(777, -50), QPointF(12345, 1000), QPointF(19999, 99)})
            QVERIFY2(shown.contains(kept), qPrintable(QString::number(kept.x())));
        QVERIFY(std::is_sorted(shown.begin(), shown.end(),
                               [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));

        // Setting a range on the horizontal axis makes the form refill the series from the rows
        // inside that range. processEvents lets that refill run before the points are read.
        auto *bottom = qobject_cast<QValueAxis *>(form.chart()->axes(Qt::Horizontal).value(0));
        bottom->setRange(12000, 12100);
        QCoreApplication::processEvents();
        QCOMPARE(bottom->min(), 12000.0);
        QCOMPARE(bottom->max(), 12100.0);
        const QList<QPointF> zoomed = line->points();
        // X 12000 to 12100 covers 101 rows. With one row past each end, 11999 and 12101, that
        // makes 103 points.
        QCOMPARE(zoomed.size(), 103); // every row in sight and one beyond each end
        QCOMPARE(zoomed.first().x(), 11999.0);
        QCOMPARE(zoomed.last().x(), 12101.0);
        // The axis labels follow into the stretch in sight.
        auto *labels = qobject_cast<QCategoryAxis *>(bottom);
        QVERIFY(labels->count() > 4);
        for (const QString &label : labels->categoriesLabels())
            QVERIFY2(labels->endValue(label) >= 12000 && labels->endValue(label) <= 12100,
                     qPrintable(label));
        QVERIFY(labels->categoriesLabels().contains(QStringLiteral("12000")));
    }

    // With 3D on, line charts stay flat and Graph3D returns null until a kind with a 3D view, bars
    // or areas, is chosen.
    void threeDViewOfBarsAndAreas()
    {
        Result result(lending);
        TFormGraph form;
        form.Load(&result.matrix, QStringLiteral("t"));
        form.act3D->setChecked(true);
        QVERIFY(!form.Graph3D()); // lines are drawn flat
        form.cbChartType->setCurrentIndex(TFormGraph::Bar);
        TGraph3D *graph = form.Graph3D();
        QVERIFY(graph);
        // One column behind the other: one series, a row per column.
        QCOMPARE(graph->BarSeries().size(), 1);
        const QBarDataProxy *bars = graph->BarSeries()[0]->dataProxy();
        QCOMPARE(bars->rowLabels(), (QStringList{QStringLiteral("Given"), QStringLiteral("Back")}));
        QCOMPARE(bars->columnLabels(),
                 (QStringList{QStringLiteral("Аудио"), QStringLiteral("Видео"),
                              QStringLiteral("Другое"), QStringLiteral("Книги")}));
        // Bar data rows are the value columns and bar data columns are the categories. So (0, 3)
        // is Given for Книги, 5, and (1, 1) is Back for Видео, 1.
        QCOMPARE(bars->itemAt(0, 3)->value(), 5.0f);
        QCOMPARE(bars->itemAt(1, 1)->value(), 1.0f);
        form.actRow->setChecked(true);
        QCOMPARE(graph->BarSeries().size(), 2);

        // The area view replaces the bars with one surface per value column. Given has three
        // non-NULL rows, so its surface has three columns; column 1 is Другое at X 2 with value 4.
        form.cbChartType->setCurrentIndex(TFormGraph::Area);
        QCOMPARE(graph->BarSeries().size(), 0);
        QCOMPARE(graph->AreaSeries().size(), 2);
        const QSurfaceDataProxy *band = graph->AreaSeries()[0]->dataProxy();
        QCOMPARE(band->rowCount(), 2);
        QCOMPARE(band->columnCount(), 3);
        QCOMPARE(band->itemAt(0, 1)->position(), QVector3D(2, 4, -0.3f)); // the gap at row 1

        // Where OpenGL works the 3D view shows; elsewhere the flat chart says why.
        if (TGraph3D::OpenGLAvailable()) {
            QVERIFY(form.Views->currentWidget() != form.Chart);
        } else {
            QCOMPARE(form.Views->currentWidget(), form.Chart);
            QVERIFY(form.StatusBar->currentMessage().contains(QStringLiteral("OpenGL")));
        }
        // Turning 3D off returns to the flat chart and clears the 3D area series.
        form.act3D->setChecked(false);
        QCOMPARE(form.Views->currentWidget(), form.Chart);
        QVERIFY(graph->AreaSeries().isEmpty());
    }

    void actionsCarryTheirCaptionsAndKeys()
    {
        TFormGraph form;
        const struct {
            QAction *action;
            const char *caption;
            QKeySequence keys;
        } expected[] = {
            {form.actZoomInH, "Увеличить по горизонтали", QKeySequence(Qt::CTRL | Qt::Key_Right)},
            {form.actZoomOutH, "Уменьшить по горизонтали", QKeySequence(Qt::CTRL | Qt::Key_Left)},
            {form.actZoomInV, "Увеличить по вертикали", QKeySequence(Qt::CTRL | Qt::Key_Up)},
            {form.actZoomOutV, "Уменьшить по вертикали", QKeySequence(Qt::CTRL | Qt::Key_Down)},
            {form.act3D, "3D вид", {}},
            {form.actRow, "В ряд", {}},
            {form.actLegend, "Легенда", {}},
            {form.actReverse, "Развернуть", {}},
            {form.actCopyToClipboard, "Копировать", QKeySequence(Qt::CTRL | Qt::Key_C)},
            {form.actPrint, "Печать...", {}},
            {form.actLeft, "actLeft", QKeySequence(Qt::Key_Left)},
            {form.actRight, "actRight", QKeySequence(Qt::Key_Right)},
            {form.actUp, "actUp", QKeySequence(Qt::Key_Up)},
            {form.actDown, "actDown", QKeySequence(Qt::Key_Down)},
        };
        for (const auto &e : expected) {
            QCOMPARE(e.action->text(), QString::fromUtf8(e.caption));
            QCOMPARE(e.action->shortcut(), e.keys);
        }
        QCOMPARE(form.windowTitle(), QStringLiteral("График"));
        QCOMPARE(form.size(), QSize(777, 515));
        QStringList kinds;
        for (int i = 0; i < form.cbChartType->count(); ++i)
            kinds << form.cbChartType->itemText(i);
        QCOMPARE(kinds,
                 (QStringList{QStringLiteral("График"), QStringLiteral("Гистограмма"),
                              QStringLiteral("Круговая"), QStringLiteral("С поверхностями")}));
    }

    // The form must be shown and laid out first, because zoom steps are measured in pixels of the
    // plot area.
    void zoomsScrollsAndInvertsTheAxes()
    {
        Result result(lending);
        TFormGraph form;
        form.Load(&result.matrix, QStringLiteral("t"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents(); // the chart lays out its plot area
        QVERIFY(form.chart()->plotArea().width() > 200);
        auto *bottom = qobject_cast<QValueAxis *>(form.chart()->axes(Qt::Horizontal).value(0));
        auto *left = qobject_cast<QValueAxis *>(form.chart()->axes(Qt::Vertical).value(0));
        QVERIFY(bottom && left);
        const double width = bottom->max() - bottom->min();
        const double height = left->max() - left->min();
        const double plotWidth = form.chart()->plotArea().width();
        const double plotHeight = form.chart()->plotArea().height();

        // 40 pixels off each side, then 40 pixels added to each side.
        form.actZoomInH->trigger();
        // Zooming in removes 40 pixels from each side. For example, a width of 3 over a 400-pixel
        // plot becomes 3 × 320 / 400 = 2.4, and the vertical range stays as it was.
        const double narrowed = width * (plotWidth - 80) / plotWidth;
        QVERIFY(qAbs((bottom->max() - bottom->min()) - narrowed) < 1e-6 * width);
        QCOMPARE(left->max() - left->min(), height);
        form.actZoomOutH->trigger();
        // Zooming out adds 40 pixels to each side of the narrowed range, so it does not exactly
        // restore the original width.
        QVERIFY(qAbs((bottom->max() - bottom->min()) - narrowed * (plotWidth + 80) / plotWidth) <
                1e-6 * width);

        form.actZoomInV->trigger();
        QVERIFY(qAbs((left->max() - left->min()) - height * (plotHeight - 80) / plotHeight) <
                1e-6 * height);

        const double min = bottom->min();
        const double range = bottom->max() - bottom->min();
        // Each scroll step moves the range by a twentieth of its current size; Left undoes Right.
        form.actRight->trigger();
        QVERIFY(qAbs(bottom->min() - (min + range / 20)) < 1e-6 * range);
        form.actLeft->trigger();
        QVERIFY(qAbs(bottom->min() - min) < 1e-6 * range);
        const double low = left->min();
        const double tall = left->max() - left->min();
        form.actUp->trigger();
        QVERIFY(qAbs(left->min() - (low + tall / 20)) < 1e-6 * tall);

        // Reverse flips only the vertical axis.
        form.actReverse->setChecked(true);
        QVERIFY(left->isReverse());
        QVERIFY(!bottom->isReverse());
        form.actLegend->setChecked(true);
        QVERIFY(form.chart()->legend()->isVisible());

        // A rebuild undoes the zoom.
        form.vstYValues->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        bottom = qobject_cast<QValueAxis *>(form.chart()->axes(Qt::Horizontal).value(0));
        QCOMPARE(bottom->min(), 0.0);
        QCOMPARE(bottom->max(), 3.0);
        QVERIFY(qobject_cast<QValueAxis *>(form.chart()->axes(Qt::Vertical).value(0))->isReverse());
    }

    void statusBarFollowsThePointUnderTheMouse()
    {
        Result result(lending);
        TFormGraph form;
        form.Load(&result.matrix, QStringLiteral("t"));
        auto *given = qobject_cast<QLineSeries *>(form.chart()->series()[0]);
        // Hovering at X 2.1 is shown as category 2, Другое. The value gets two decimals in the
        // Russian locale, and the third panel holds the series name. A hover that leaves clears
        // all three panels.
        emit given->hovered(QPointF(2.1, 4), true);
        QCOMPARE(form.sbPanels[0]->text(), QStringLiteral("Другое"));
        QCOMPARE(form.sbPanels[1]->text(), QStringLiteral("4,00"));
        QCOMPARE(form.sbPanels[2]->text(), QStringLiteral("Given"));
        emit given->hovered(QPointF(2.1, 4), false);
        for (QLabel *panel : form.sbPanels)
            QVERIFY(panel->text().isEmpty());

        form.cbChartType->setCurrentIndex(TFormGraph::Pie);
        // Series 1 is Back. Аудио has no Back value, so the first slice is Видео.
        auto *pie = qobject_cast<QPieSeries *>(form.chart()->series()[1]);
        emit pie->hovered(pie->slices()[0], true); // Back: Видео is its first value
        QCOMPARE(form.sbPanels[0]->text(), QStringLiteral("Видео"));
        QCOMPARE(form.sbPanels[1]->text(), QStringLiteral("1,00"));
        QCOMPARE(form.sbPanels[2]->text(), QStringLiteral("Back"));
    }

    // The 3D view starts orthogonal, with elevation 315 and rotation 345.
    void rotatesOnlyAfterAHeldPress()
    {
        Result result(lending);
        TFormGraph form;
        form.Load(&result.matrix, QStringLiteral("t"));
        QVERIFY(form.Orthogonal());
        QCOMPARE(form.Elevation(), 315);
        QCOMPARE(form.Rotation(), 345);

        // A short press: released before the timer fires.
        form.ChartMouseDown(Qt::LeftButton, {10, 10});
        QVERIFY(form.Timer->isActive());
        form.ChartMouseMove({40, 10});
        form.ChartMouseUp(Qt::LeftButton);
        QVERIFY(!form.Timer->isActive());
        form.TimerTimer();
        form.ChartMouseMove({80, 10});
        QVERIFY(!form.RotateMode());
        QCOMPARE(form.Rotation(), 345);

        form.ChartMouseDown(Qt::LeftButton, {10, 10});
        form.TimerTimer(); // still held after 100 ms
        QVERIFY(form.RotateMode());
        QVERIFY(!form.Orthogonal());
        form.ChartMouseMove({10, 10});
        // In rotate mode the first move sets the reference point. Moving 20 pixels right adds 20
        // degrees to the rotation (345 + 20 wraps to 5), and moving 10 pixels up adds 10 to the
        // elevation, giving 325.
        form.ChartMouseMove({30, 0}); // 20 right, 10 up
        QCOMPARE(form.Rotation(), 5);
        QCOMPARE(form.Elevation(), 325);
        form.ChartMouseUp(Qt::LeftButton);
        QVERIFY(!form.RotateMode());
    }

    void copiesAndPrintsThePicture()
    {
        Result result(lending);
        TFormGraph form;
        form.Load(&result.matrix, QStringLiteral("t"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QGuiApplication::clipboard()->clear();
        form.actCopyToClipboard->trigger();
        // The copied image has the size of the chart widget.
        QCOMPARE(QGuiApplication::clipboard()->image().size(), form.Chart->size());

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
        QStringList seen;
        QMarginsF margins;
        // The handler records each dialog's class name, reads the print dialog's default margins
        // and sends the output to a PDF in the temporary folder. It accepts every dialog.
        setDialogHandler([&](QDialog &dialog) {
            seen << QString::fromLatin1(dialog.metaObject()->className());
            if (auto *print = qobject_cast<QPrintDialog *>(&dialog)) {
                margins = print->printer()->pageLayout().margins(QPageLayout::Millimeter);
                print->printer()->setOutputFormat(QPrinter::PdfFormat);
                print->printer()->setOutputFileName(pdf);
            }
            return int(QDialog::Accepted);
        });
        const QBrush background = form.chart()->backgroundBrush();
        form.actPrint->trigger();
        // The page setup needs a printer of the system (none here without a print server).
        const bool native = QPrinter().outputFormat() == QPrinter::NativeFormat;
        const QStringList dialogs =
            native ? QStringList{QStringLiteral("QPageSetupDialog"), QStringLiteral("QPrintDialog")}
                   : QStringList{QStringLiteral("QPrintDialog")};
        QCOMPARE(seen, dialogs);
        QCOMPARE(margins, QMarginsF(25, 25, 25, 25));
        QVERIFY(QFileInfo(pdf).size() > 1000);
        // The chart background is put back after printing.
        QCOMPARE(form.chart()->backgroundBrush(), background);

        // Cancelling prints nothing.
        QFile::remove(pdf);
        seen.clear();
        // Rejecting the first dialog stops printing there, so only one dialog is seen and no PDF
        // is written.
        setDialogHandler([&](QDialog &dialog) {
            seen << QString::fromLatin1(dialog.metaObject()->className());
            return int(QDialog::Rejected);
        });
        form.actPrint->trigger();
        QCOMPARE(seen.size(), 1);
        QVERIFY(!QFileInfo::exists(pdf));
    }
};
LUMBREL_TEST(TestGraph)
#include "tst_graph.moc"
