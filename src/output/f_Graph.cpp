/*
 * Shows a table's numeric columns as a line, bar, pie or area chart in a dialog, with the rows
 * sorted by a chosen X column. Load fills the X and Y choices and reads stored settings while
 * m_loading holds back rebuilds, then BuildSeries remakes every series and axis; later changes to
 * chart type, X, ticked Y columns, 3D or side by side rebuild again. Points sit at their row index
 * with X values as axis labels. Long lines are thinned by Decimate and re-thinned from the full
 * copies kept in m_drawn once a zoom or scroll settles. Bars and areas can also go to a 3D view in
 * m_graph3D, whose camera turns when the left button is held and dragged.
 */
#include "f_Graph.h"

#include "Graph3D.h"
#include "platform/messages/Messages.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "register/Matrix.h"

#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

namespace {

// Value names under SettingsKey for the chart type index and the four toggle actions, shared by
// readSettings and writeSettings.
const QString kValue = QStringLiteral("Value");
const QString k3D = QStringLiteral("3D");
const QString kRow = QStringLiteral("Row");
const QString kLegend = QStringLiteral("Legend");
const QString kReverse = QStringLiteral("Reverse");

// The end colour of the background gradient (a pale blue).
const QColor kGradientEnd(151, 154, 230);

// Line and area axes carry at most this many labels; more would overprint each other.
constexpr int kMaxAxisLabels = 24;

// Vertical gradient from white at the top to `end` at the bottom; ObjectBoundingMode stretches the
// 0..1 coordinates over whatever rectangle the brush fills, so it fits the chart at any size.
QBrush backgroundGradient(const QColor &end)
{
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, end);
    return gradient;
}

// Only integer and floating columns can be plotted as Y values; Load lists just these in the Y
// tree, and the first column of any other kind becomes the default X.
bool isValueKind(quint8 kind)
{
    return kind == TMatrix::Integer || kind == TMatrix::Floating;
}

// Category labels must differ; equal X values get invisible marks to tell them apart.
QString uniqueLabel(const QString &label, QStringList &used)
{
    // Example: three labels "A" come back as "A", "A" with one mark and "A" with two; `used` grows
    // with each call, so it must start empty for each axis.
    QString text = label;
    while (used.contains(text))
        text += QChar(0x200B);
    used << text;
    return text;
}

} // namespace

// Thins points sorted by x to the stretch from..to, keeping in each of `buckets` equal-width x
// slices its first, lowest, highest and last point, so peaks survive; with buckets above zero at
// most buckets*4 points remain.
QList<QPointF> TFormGraph::Decimate(const QList<QPointF> &points, double from, double to,
                                    int buckets)
{
    auto less = [](const QPointF &p, double x) { return p.x() < x; };
    // The binary searches need points in ascending x, as the row-index x values built in
    // BuildSeries are.
    qsizetype first = std::lower_bound(points.begin(), points.end(), from, less) - points.begin();
    qsizetype last = std::upper_bound(points.begin(), points.end(), to,
                                      [](double x, const QPointF &p) { return x < p.x(); }) -
                     points.begin();
    // One point beyond each end, so the line runs to the border.
    first = std::max<qsizetype>(0, first - 1);
    last = std::min<qsizetype>(points.size(), last + 1);
    const qsizetype count = last - first;
    // Few enough points, or no buckets, come back unthinned. Example: 1000 points with 100 buckets
    // exceed 400, so thinning runs; 300 points would be returned whole.
    if (count <= qsizetype(buckets) * 4 || buckets <= 0)
        return points.mid(first, count);
    QList<QPointF> kept;
    kept.reserve(qsizetype(buckets) * 4);
    const double x0 = points[first].x();
    // Example: x from 0 to 999 in 100 buckets gives a width of 9.99, so the first bucket takes x
    // 0..9.
    const double width = (points[last - 1].x() - x0) / buckets;
    qsizetype i = first;
    for (int bucket = 0; bucket < buckets && i < last; ++bucket) {
        // The last bucket ends at the final point and its loop ignores `end`, so rounding in the
        // width never drops points at the right edge.
        const double end = bucket + 1 == buckets ? points[last - 1].x() : x0 + width * (bucket + 1);
        const qsizetype start = i;
        qsizetype low = i, high = i;
        for (; i < last && (points[i].x() < end || (bucket + 1 == buckets)); ++i) {
            if (points[i].y() < points[low].y())
                low = i;
            if (points[i].y() > points[high].y())
                high = i;
        }
        // An empty slice, from a gap in x wider than a bucket, adds nothing.
        if (i == start)
            continue;
        // In their own order, each once.
        qsizetype picks[] = {start, low, high, i - 1};
        // Sorting restores x order for the line and puts equal picks side by side, so one check
        // against the previous pick drops duplicates such as start being also the lowest.
        std::sort(std::begin(picks), std::end(picks));
        for (int k = 0; k < 4; ++k)
            if (k == 0 || picks[k] != picks[k - 1])
                kept.append(points[picks[k]]);
    }
    return kept;
}

// Chart types in combo box order; that index is what settings store, and sideBySide is set only
// for bars.
const std::vector<TFormGraph::KindInfo> &TFormGraph::Kinds()
{
    static const std::vector<KindInfo> kinds{
        {QStringLiteral("График"), Line, false},
        {QStringLiteral("Гистограмма"), Bar, true},
        {QStringLiteral("Круговая"), Pie, false},
        {QStringLiteral("С поверхностями"), Area, false},
    };
    return kinds;
}

TFormGraph::TFormGraph(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormGraph"));
    setWindowTitle(QStringLiteral("График"));
    resize(777, 515);
    buildActions();
    buildLayout();
    for (const KindInfo &kind : Kinds())
        cbChartType->addItem(kind.caption);
    cbChartType->setCurrentIndex(0);

    // The three controls rebuild the chart when changed, but not while Load is filling them, which
    // would otherwise rebuild once per item.
    connect(cbChartType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            BuildSeries();
    });
    connect(cbXValue, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            BuildSeries();
    });
    connect(vstYValues, &QTreeWidget::itemChanged, this, [this] {
        if (!m_loading)
            BuildSeries();
    });
    // A zoom or scroll changes the axis step by step: the points follow once it settles.
    m_decimation = new QTimer(this);
    m_decimation->setSingleShot(true);
    m_decimation->setInterval(0);
    connect(m_decimation, &QTimer::timeout, this, &TFormGraph::redecimate);
}

TFormGraph::~TFormGraph()
{
    // Before the views: it detaches its series from the 3D windows it made.
    delete m_graph3D;
}

// Adding the action to the dialog makes its shortcut work even when it is on no toolbar, as with
// copy and the four plain arrow actions.
QAction *TFormGraph::makeAction(const char *name, const QString &caption, const QKeySequence &keys,
                                bool checkable)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        // The form sees the keys before its controls do.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    addAction(action);
    return action;
}

void TFormGraph::buildActions()
{
    // Ctrl with an arrow key zooms; the same arrow without Ctrl scrolls through actLeft..actDown.
    actZoomInH = makeAction("actZoomInH", QStringLiteral("Увеличить по горизонтали"),
                            Qt::CTRL | Qt::Key_Right);
    actZoomOutH = makeAction("actZoomOutH", QStringLiteral("Уменьшить по горизонтали"),
                             Qt::CTRL | Qt::Key_Left);
    actZoomInV =
        makeAction("actZoomInV", QStringLiteral("Увеличить по вертикали"), Qt::CTRL | Qt::Key_Up);
    actZoomOutV = makeAction("actZoomOutV", QStringLiteral("Уменьшить по вертикали"),
                             Qt::CTRL | Qt::Key_Down);
    act3D = makeAction("act3D", QStringLiteral("3D вид"), {}, true);
    actRow = makeAction("actRow", QStringLiteral("В ряд"), {}, true);
    actLegend = makeAction("actLegend", QStringLiteral("Легенда"), {}, true);
    actReverse = makeAction("actReverse", QStringLiteral("Развернуть"), {}, true);
    actCopyToClipboard =
        makeAction("actCopyToClipboard", QStringLiteral("Копировать"), Qt::CTRL | Qt::Key_C);
    actPrint = makeAction("actPrint", QStringLiteral("Печать..."));
    actLeft = makeAction("actLeft", QStringLiteral("actLeft"), Qt::Key_Left);
    actRight = makeAction("actRight", QStringLiteral("actRight"), Qt::Key_Right);
    actUp = makeAction("actUp", QStringLiteral("actUp"), Qt::Key_Up);
    actDown = makeAction("actDown", QStringLiteral("actDown"), Qt::Key_Down);

    // Negative values shrink the rectangle handed to zoomIn by 40 pixels per side, which
    // magnifies; positive values widen it, which zooms out.
    connect(actZoomInH, &QAction::triggered, this, [this] { zoom(-40, 0); });
    connect(actZoomOutH, &QAction::triggered, this, [this] { zoom(40, 0); });
    connect(actZoomInV, &QAction::triggered, this, [this] { zoom(0, -40); });
    connect(actZoomOutV, &QAction::triggered, this, [this] { zoom(0, 40); });
    // 3D and side by side change which series are built, so they rebuild; legend and reverse only
    // restyle what exists.
    connect(act3D, &QAction::toggled, this, [this] {
        if (!m_loading)
            BuildSeries();
    });
    connect(actRow, &QAction::toggled, this, [this] {
        if (!m_loading)
            BuildSeries();
    });
    connect(actLegend, &QAction::toggled, this, &TFormGraph::applyLegend);
    connect(actReverse, &QAction::toggled, this, &TFormGraph::applyReverse);
    connect(actCopyToClipboard, &QAction::triggered, this, &TFormGraph::copyToClipboard);
    connect(actPrint, &QAction::triggered, this, &TFormGraph::print);
    connect(actLeft, &QAction::triggered, this, [this] { scroll(-1, 0); });
    connect(actRight, &QAction::triggered, this, [this] { scroll(1, 0); });
    connect(actUp, &QAction::triggered, this, [this] { scroll(0, 1); });
    connect(actDown, &QAction::triggered, this, [this] { scroll(0, -1); });
}

void TFormGraph::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog hosts a main window so the toolbar, the dock and the central widget can be
    // arranged as in a main window.
    Frame = new QMainWindow(this);
    // A main window always starts as a window of its own; here it is the dialog's body.
    Frame->setWindowFlags(Qt::Widget);
    Frame->setObjectName(QStringLiteral("TBXTop"));
    layout->addWidget(Frame);

    auto *chart = new QChart;
    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    title.setPixelSize(13);
    chart->setTitleFont(title);
    chart->setTitleBrush(Qt::black);
    chart->setBackgroundBrush(backgroundGradient(kGradientEnd));
    chart->setMargins(QMargins(1, 1, 1, 1));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::GridAxisAnimations);
    Chart = new QChartView(chart);
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->setRenderHint(QPainter::Antialiasing, false);
    // Presses, moves and leaves on the flat chart reach the rotation and status handlers through
    // eventFilter.
    Chart->viewport()->installEventFilter(this);
    // Page 0 is the flat chart; show3D adds the 3D view as a further page and switches to it.
    Views = new QStackedWidget(Frame);
    Views->addWidget(Chart);
    Frame->setCentralWidget(Views);

    TBXToolbar = new QToolBar(QStringLiteral("TBXToolbar"), Frame);
    TBXToolbar->setObjectName(QStringLiteral("TBXToolbar"));
    TBXToolbar->setMovable(false);
    cbChartType = new QComboBox(TBXToolbar);
    cbChartType->setObjectName(QStringLiteral("cbChartType"));
    cbChartType->setFixedWidth(145);
    TBXToolbar->addWidget(cbChartType);
    TBXToolbar->addActions({actZoomInH, actZoomOutH, actZoomInV, actZoomOutV});
    TBXToolbar->addSeparator();
    TBXToolbar->addActions({act3D, actRow, actLegend});
    TBXToolbar->addSeparator();
    TBXToolbar->addActions({actReverse, actPrint});
    Frame->addToolBar(Qt::TopToolBarArea, TBXToolbar);

    panParameters = new QDockWidget(QStringLiteral("Параметры"), Frame);
    panParameters->setObjectName(QStringLiteral("panParameters"));
    auto *parameters = new QWidget(panParameters);
    auto *column = new QVBoxLayout(parameters);
    column->setContentsMargins(2, 2, 2, 2);
    cbXValue = new QComboBox(parameters);
    cbXValue->setObjectName(QStringLiteral("cbXValue"));
    vstYValues = new QTreeWidget(parameters);
    vstYValues->setObjectName(QStringLiteral("vstYValues"));
    vstYValues->setHeaderHidden(true);
    vstYValues->setRootIsDecorated(false);
    column->addWidget(cbXValue);
    column->addWidget(vstYValues, 1);
    panParameters->setWidget(parameters);
    Frame->addDockWidget(Qt::RightDockWidgetArea, panParameters);
    // The parameters dock starts 216 pixels wide.
    Frame->resizeDocks({panParameters}, {216}, Qt::Horizontal);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // The first two panels, X label and value, keep at least 150 pixels; the third, the series
    // title, takes the remaining width.
    for (int i = 0; i < 3; ++i) {
        sbPanels[i] = new QLabel(StatusBar);
        sbPanels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        if (i < 2) {
            sbPanels[i]->setMinimumWidth(150);
            StatusBar->addWidget(sbPanels[i]);
        } else {
            StatusBar->addWidget(sbPanels[i], 1);
        }
    }
    layout->addWidget(StatusBar);

    // Delay after a left press before dragging turns the 3D camera, so a short click never enters
    // rotate mode.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(100);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TFormGraph::TimerTimer);
}

QChart *TFormGraph::chart() const
{
    return Chart->chart();
}

// Falls back to Line when the combo has no selection (-1).
TFormGraph::ChartKind TFormGraph::CurrentKind() const
{
    const int index = cbChartType->currentIndex();
    return index >= 0 && index < int(Kinds().size()) ? Kinds()[size_t(index)].kind : Line;
}

// Takes the table to plot, which may be null and then gives an empty chart, and the chart title,
// and rebuilds once at the end.
void TFormGraph::Load(TMatrix *matrix, const QString &title)
{
    // Holds back the rebuilds that clearing and filling the controls and reading the settings
    // would set off.
    m_loading = true;
    m_matrix = matrix;
    chart()->setTitle(title);
    cbXValue->clear();
    vstYValues->clear();
    // -1 matches no column, so the next BuildSeries sorts the table by the chosen X.
    m_appliedX = -1;
    int defaultX = -1;
    for (int c = 0; matrix && c < matrix->GetColumnCount(); ++c) {
        const TMatrix::Column &column = matrix->GetColumn(c);
        cbXValue->addItem(column.Caption, c);
        if (isValueKind(column.Kind)) {
            auto *item = new QTreeWidgetItem(vstYValues, {column.Caption});
            item->setData(0, Qt::UserRole, c);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
        } else if (defaultX < 0) {
            defaultX = cbXValue->count() - 1;
        }
    }
    // Default X is the first non-numeric column, else the first column, else none (-1) for a table
    // without columns.
    cbXValue->setCurrentIndex(defaultX >= 0 ? defaultX : (cbXValue->count() > 0 ? 0 : -1));
    readSettings();
    // Each Load starts the 3D camera orthogonal at elevation 315 and rotation 345, undoing any
    // earlier drag.
    m_orthogonal = true;
    m_elevation = 315;
    m_rotation = 345;
    m_loading = false;
    BuildSeries();
}

int TFormGraph::ShowModal()
{
    return runDialog(*this);
}

// Centres the dialog on the available area of its screen each time it is shown.
void TFormGraph::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// Settings are written on every close, accepted or rejected.
void TFormGraph::done(int result)
{
    writeSettings();
    QDialog::done(result);
}

// Does nothing without a key or when the key is absent; values missing from the key leave their
// actions as they were.
void TFormGraph::readSettings()
{
    if (SettingsKey.isEmpty())
        return;
    RegistryStore store;
    if (!store.keyExists(SettingsKey) || !store.openKeyReadOnly(SettingsKey))
        return;
    try {
        // The chart type is read first, so if reading it throws, none of the toggles are read
        // either.
        const int kind = store.readInteger(kValue);
        if (store.valueExists(k3D))
            act3D->setChecked(store.readBool(k3D));
        if (store.valueExists(kRow))
            actRow->setChecked(store.readBool(kRow));
        if (store.valueExists(kLegend))
            actLegend->setChecked(store.readBool(kLegend));
        if (store.valueExists(kReverse))
            actReverse->setChecked(store.readBool(kReverse));
        // The stored index is range-checked and set only when it differs; m_loading keeps the
        // change from rebuilding.
        if (kind >= 0 && kind < int(Kinds().size()) && kind != cbChartType->currentIndex())
            cbChartType->setCurrentIndex(kind);
    } catch (const RegistryError &) {
        // A damaged or foreign value: the window keeps its defaults.
    }
    // Brings the legend in line with the action, whatever was read.
    applyLegend();
}

void TFormGraph::writeSettings()
{
    if (SettingsKey.isEmpty())
        return;
    try {
        RegistryStore store;
        if (!store.openKey(SettingsKey, true))
            return;
        store.writeInteger(kValue, cbChartType->currentIndex());
        store.writeBool(k3D, act3D->isChecked());
        store.writeBool(kRow, actRow->isChecked());
        store.writeBool(kLegend, actLegend->isChecked());
        store.writeBool(kReverse, actReverse->isChecked());
    } catch (const std::exception &error) {
        // A storage failure is shown to the user and the close goes on.
        ShowError(error);
    }
}

// Text of a row's X value as used on axes, pie slices and the status bar; empty without a table,
// without a valid X column, or for a Null cell.
QString TFormGraph::labelOf(int row) const
{
    const int x = cbXValue->currentData().isValid() ? cbXValue->currentData().toInt() : -1;
    if (!m_matrix || x < 0 || x >= m_matrix->GetColumnCount())
        return {};
    const QVariant value = m_matrix->GetValue(row, x);
    if (!value.isValid())
        return {};
    switch (m_matrix->GetColumn(x).Kind) {
    case TMatrix::DateTime: {
        const QDateTime when = value.toDateTime();
        // A date-time at exactly midnight shows only its date, both in the locale's short format.
        return when.time() == QTime(0, 0) ? QLocale().toString(when.date(), QLocale::ShortFormat)
                                          : QLocale().toString(when, QLocale::ShortFormat);
    }
    case TMatrix::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TMatrix::Floating:
        return QLocale().toString(value.toDouble());
    default:
        return value.toString();
    }
}

// Rebuilds the whole chart: clears series, axes, drawn data, the 3D view and the status, builds
// one series per ticked Y column, adds axes for every kind but pies, and finally shows the 3D view
// if asked for.
void TFormGraph::BuildSeries()
{
    WaitCursor wait;
    const ChartKind kind = CurrentKind();
    // Same index as CurrentKind, clamped to 0 so an empty selection reads the first entry.
    const KindInfo &info = Kinds()[size_t(std::max(0, cbChartType->currentIndex()))];
    actRow->setEnabled(info.sideBySide);
    QChart *c = chart();
    // removeAllSeries deletes the series, while removeAxis only gives up ownership, so each axis
    // is deleted here.
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    m_drawn.clear();
    Views->setCurrentWidget(Chart);
    if (m_graph3D)
        m_graph3D->Clear();
    StatusBar->clearMessage();
    for (QLabel *panel : sbPanels)
        panel->clear();
    if (!m_matrix)
        return;
    const int rows = m_matrix->GetRowCount();
    // A single row cannot make a line or area, so those kinds show an empty chart; bars and pies
    // still draw it.
    if (rows == 1 && (kind == Line || kind == Area))
        return;
    // The X combo's data is the column number stored by Load.
    const int x = cbXValue->currentIndex() >= 0 ? cbXValue->currentData().toInt() : -1;
    if (x < 0)
        return;
    // Sorting reorders the table's rows, so it runs only when X changes; every row index below,
    // and in m_drawn, refers to the sorted order.
    if (x != m_appliedX) {
        m_matrix->SortBy(x);
        m_appliedX = x;
    }
    QStringList labels;
    labels.reserve(rows);
    for (int r = 0; r < rows; ++r)
        labels << labelOf(r);
    // Kept for labelAxis, which relabels the line and area axis when the visible range changes.
    m_labels = labels;

    std::vector<std::pair<int, QString>> columns; // ticked value columns, in list order
    for (int i = 0; i < vstYValues->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = vstYValues->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            columns.emplace_back(item->data(0, Qt::UserRole).toInt(), item->text(0));
    }

    QBarSeries *sideBySide = nullptr;
    std::vector<QPieSeries *> pies;
    std::vector<TGraph3D::Column> columns3D;
    for (const auto &[column, title] : columns) {
        Drawn drawn;
        drawn.title = title;
        drawn.column = column;
        std::vector<double> values;
        // Null cells are skipped, so drawn.rows maps each kept value to its row; pies and hover
        // depend on this mapping.
        for (int r = 0; r < rows; ++r) {
            const QVariant value = m_matrix->GetValue(r, column);
            if (!value.isValid())
                continue;
            drawn.rows.push_back(r);
            values.push_back(value.toDouble());
        }
        // The 3D data gets every ticked column, including any that the flat line or area skips for
        // having fewer than two values.
        columns3D.push_back({title, drawn.rows, values});
        QAbstractSeries *series = nullptr;
        if (kind == Line || kind == Area) {
            if (drawn.rows.size() < 2)
                continue;
            QList<QPointF> points;
            points.reserve(qsizetype(values.size()));
            for (size_t i = 0; i < values.size(); ++i)
                points.append(QPointF(drawn.rows[i], values[i]));
            auto *line = new QLineSeries;
            // Above kDecimateAbove points the full list is kept in drawn.full and the series gets
            // at most kDecimateAbove points over the whole range; redecimate refines this after
            // zooming.
            if (points.size() > kDecimateAbove) {
                drawn.full = points;
                points =
                    Decimate(points, points.first().x(), points.last().x(), kDecimateAbove / 4);
            }
            line->replace(points);
            if (kind == Line) {
                series = line;
            } else {
                auto *area = new QAreaSeries(line);
                // The line becomes the area's upper boundary and, as its child, is deleted with
                // it.
                line->setParent(area);
                series = area;
            }
        } else if (kind == Bar) {
            // Every row has its place on the axis; a Null row stays an empty place.
            auto *set = new QBarSet(title);
            QList<qreal> all(rows, 0.0);
            for (size_t i = 0; i < values.size(); ++i)
                all[drawn.rows[i]] = values[i];
            set->append(all);
            // Side by side, the first column creates one shared series that goes onto the chart;
            // later columns only append their set and leave `series` null, so it is not added
            // twice.
            if (actRow->isChecked()) {
                if (!sideBySide) {
                    sideBySide = new QBarSeries;
                    sideBySide->setName(title);
                    series = sideBySide;
                }
                sideBySide->append(set);
            } else {
                auto *bars = new QBarSeries;
                bars->append(set);
                series = bars;
            }
        } else {
            auto *pie = new QPieSeries;
            for (size_t i = 0; i < values.size(); ++i)
                pie->append(labels.at(drawn.rows[i]), values[i]);
            pies.push_back(pie);
            series = pie;
        }
        m_drawn.push_back(std::move(drawn));
        if (series) {
            series->setName(title);
            c->addSeries(series);
        }
    }

    // Several pies stand side by side.
    for (size_t i = 0; i < pies.size(); ++i) {
        // Example: two pies get centres at 0.25 and 0.75 of the width and size min(0.7, 0.45) =
        // 0.45; a single pie is centred with size 0.7.
        const qreal share = 1.0 / qreal(pies.size());
        pies[i]->setHorizontalPosition(share * (qreal(i) + 0.5));
        pies[i]->setPieSize(std::min(0.7, share * 0.9));
    }

    if (kind != Pie && !c->series().isEmpty()) {
        QAbstractAxis *bottom = nullptr;
        if (kind == Bar) {
            // Bars get one category per row, made unique because equal X labels would otherwise
            // share a category.
            auto *axis = new QBarCategoryAxis;
            QStringList used;
            QStringList categories;
            for (const QString &label : labels)
                categories << uniqueLabel(label, used);
            axis->append(categories);
            bottom = axis;
        } else {
            // Lines and areas get a numeric axis over row indices with labels at chosen rows; the
            // range is at least 0..1, so a zero-width span never occurs.
            auto *axis = new QCategoryAxis;
            axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            labelAxis(axis, 0, rows - 1);
            axis->setRange(0, std::max(1, rows - 1));
            bottom = axis;
        }
        auto *left = new QValueAxis;
        // Up to ten significant digits, with no forced decimals.
        left->setLabelFormat(QStringLiteral("%.10g"));
        c->addAxis(bottom, Qt::AlignBottom);
        c->addAxis(left, Qt::AlignLeft);
        for (QAbstractSeries *series : c->series()) {
            series->attachAxis(bottom);
            series->attachAxis(left);
        }
        // Applied after the series are attached, so the rounded range covers their data.
        left->applyNiceNumbers();
        // QCategoryAxis derives from QValueAxis, so this holds for lines and areas but not bars;
        // their zoom or scroll range changes restart the decimation timer unless redecimate itself
        // is moving the range.
        if (auto *values = qobject_cast<QValueAxis *>(bottom))
            connect(values, &QValueAxis::rangeChanged, this, [this] {
                if (!m_redecimating)
                    m_decimation->start();
            });
    }
    applyReverse();
    applyLegend();
    wireHover();
    // Drops any zoom left from the previous build.
    c->zoomReset();
    show3D(kind, columns3D, labels, rows);
}

// Hands the built columns to the 3D view, created on first use, and brings it to the front;
// otherwise the flat chart that BuildSeries put in front stays there.
void TFormGraph::show3D(ChartKind kind, const std::vector<TGraph3D::Column> &columns,
                        const QStringList &labels, int rows)
{
    // Qt Charts draws flat only; bars and areas have a 3D view of their own.
    if (!act3D->isChecked() || (kind != Bar && kind != Area))
        return;
    if (!m_graph3D)
        m_graph3D = new TGraph3D(this);
    if (kind == Bar)
        m_graph3D->SetBars(columns, labels, rows, actRow->isChecked());
    else
        m_graph3D->SetAreas(columns);
    m_graph3D->SetCamera(m_elevation, m_rotation, m_orthogonal);
    m_graph3D->SetReversed(actReverse->isChecked());
    TGraph3D::Mouse mouse;
    // The 3D view's mouse events drive the same press, move and release handlers as the flat
    // chart, so dragging there turns the camera too.
    mouse.press = [this](Qt::MouseButton button, const QPoint &pos) {
        ChartMouseDown(button, pos);
    };
    mouse.move = [this](const QPoint &pos) { ChartMouseMove(pos); };
    mouse.release = [this](Qt::MouseButton button) { ChartMouseUp(button); };
    // A null view means no 3D view could be made; the status bar says so and the flat chart stays.
    if (QWidget *view = m_graph3D->View(Views, mouse)) {
        if (Views->indexOf(view) < 0)
            Views->addWidget(view);
        Views->setCurrentWidget(view);
    } else {
        StatusBar->showMessage(
            QStringLiteral("3D вид недоступен: нет OpenGL, диаграмма показана плоской"));
    }
}

// Replaces the axis labels with at most kMaxAxisLabels labels spread evenly over rows from..to.
// Example: rows 0 to 99 give step (99 + 24) / 24 = 5, labelling 0, 5, ..., 95; rows 0 to 23 give
// step 1 and 24 labels.
void TFormGraph::labelAxis(QCategoryAxis *axis, double from, double to)
{
    for (const QString &label : axis->categoriesLabels())
        axis->remove(label);
    const int first = std::max(0, int(std::ceil(from)));
    // Clamped to existing rows; a range wholly beyond the data leaves the axis without labels.
    const int last = std::min(int(m_labels.size()) - 1, int(std::floor(to)));
    const int step = std::max(1, (last - first + kMaxAxisLabels) / kMaxAxisLabels);
    QStringList used;
    for (int r = first; r <= last; r += step)
        axis->append(uniqueLabel(m_labels.at(r), used), r);
}

// Runs once a zoom or scroll settles: relabels the visible stretch and re-thins each long series
// from its full points over that stretch, so more detail shows the further one zooms in.
void TFormGraph::redecimate()
{
    const QList<QAbstractAxis *> axes = chart()->axes(Qt::Horizontal);
    auto *bottom = axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
    if (!bottom)
        return;
    // Range changes made here must not restart the decimation timer.
    m_redecimating = true;
    // The range is read before relabelling, since changing the categories can move it; it is put
    // back if it moved.
    const double from = bottom->min(), to = bottom->max();
    // The labels of the stretch in sight.
    if (auto *categories = qobject_cast<QCategoryAxis *>(bottom)) {
        labelAxis(categories, from, to);
        if (bottom->min() != from || bottom->max() != to)
            bottom->setRange(from, to);
    }
    const QList<QAbstractSeries *> all = chart()->series();
    // Series and m_drawn entries are paired by position; entries without a full copy were never
    // thinned and keep their points.
    for (qsizetype s = 0; s < all.size() && s < qsizetype(m_drawn.size()); ++s) {
        const Drawn &drawn = m_drawn[size_t(s)];
        if (drawn.full.isEmpty())
            continue;
        QXYSeries *xy = qobject_cast<QXYSeries *>(all[s]);
        if (auto *area = qobject_cast<QAreaSeries *>(all[s]))
            xy = area->upperSeries();
        if (xy)
            xy->replace(Decimate(drawn.full, from, to, kDecimateAbove / 4));
    }
    m_redecimating = false;
}

// Routes hover on each series to ShowPointStatus with an index into m_drawn and a table row;
// leaving a point passes -1, which clears the panels.
void TFormGraph::wireHover()
{
    const QList<QAbstractSeries *> all = chart()->series();
    for (int s = 0; s < all.size(); ++s) {
        QAbstractSeries *series = all.at(s);
        if (auto *xy = qobject_cast<QXYSeries *>(series)) {
            connect(xy, &QXYSeries::hovered, this, [this, s](const QPointF &point, bool state) {
                // Line and area x values are row indices, so rounding the hovered x gives the row.
                ShowPointStatus(state ? s : -1, int(std::lround(point.x())));
            });
        } else if (auto *area = qobject_cast<QAreaSeries *>(series)) {
            connect(area, &QAreaSeries::hovered, this, [this, s](const QPointF &point, bool state) {
                ShowPointStatus(state ? s : -1, int(std::lround(point.x())));
            });
        } else if (auto *bars = qobject_cast<QBarSeries *>(series)) {
            const QList<QBarSet *> sets = bars->barSets();
            for (int i = 0; i < sets.size(); ++i) {
                // Side by side, each set is its own column.
                const int drawn = sets.size() > 1 ? i : s;
                connect(sets.at(i), &QBarSet::hovered, this, [this, drawn](bool state, int index) {
                    // The bar index is the row, since every row has its own category.
                    ShowPointStatus(state ? drawn : -1, index);
                });
            }
        } else if (auto *pie = qobject_cast<QPieSeries *>(series)) {
            connect(pie, &QPieSeries::hovered, this, [this, s, pie](QPieSlice *slice, bool state) {
                // Slices exist only for non-Null rows, so the slice index maps through drawn.rows
                // to the table row.
                const int index = int(pie->slices().indexOf(slice));
                const auto &rows = m_drawn[size_t(s)].rows;
                ShowPointStatus(state ? s : -1,
                                index >= 0 && index < int(rows.size()) ? rows[size_t(index)] : -1);
            });
        }
    }
}

// Panels widen to their text plus 10 pixels, never below 150; the last panel is left to stretch.
void TFormGraph::setPanel(int index, const QString &text)
{
    QLabel *panel = sbPanels[index];
    panel->setText(text);
    const int width = std::max(panel->fontMetrics().horizontalAdvance(text) + 10, 150);
    if (index < 2)
        panel->setMinimumWidth(width);
}

// Shows the X label, the value with two decimals and the series title of one point, or clears all
// three panels when the series, row or table is invalid or the cell is Null.
void TFormGraph::ShowPointStatus(int series, int row)
{
    StatusBar->clearMessage();
    if (!m_matrix || series < 0 || series >= int(m_drawn.size()) || row < 0 ||
        row >= m_matrix->GetRowCount()) {
        for (int i = 0; i < 3; ++i)
            setPanel(i, {});
        return;
    }
    const Drawn &drawn = m_drawn[size_t(series)];
    const QVariant value = m_matrix->GetValue(row, drawn.column);
    if (!value.isValid()) {
        ShowPointStatus(-1, -1);
        return;
    }
    QString label = labelOf(row);
    QString title = drawn.title;
    // Carriage returns in the texts become spaces before they reach the panels.
    label.replace(QLatin1Char('\r'), QLatin1Char(' '));
    title.replace(QLatin1Char('\r'), QLatin1Char(' '));
    setPanel(0, label);
    setPanel(1, QLocale().toString(value.toDouble(), 'f', 2));
    setPanel(2, title);
}

void TFormGraph::zoom(int dx, int dy)
{
    const QRectF area = chart()->plotArea();
    // Nothing happens before the plot area has a size.
    if (area.isEmpty())
        return;
    chart()->zoomIn(area.adjusted(-dx, -dy, dx, dy));
}

void TFormGraph::scroll(int stepsX, int stepsY)
{
    const QRectF area = chart()->plotArea();
    // Each key press scrolls one twentieth of the plot area's width or height.
    chart()->scroll(stepsX * area.width() / 20.0, stepsY * area.height() / 20.0);
}

// Matches the value axes, and the 3D view if one exists, to the action.
void TFormGraph::applyReverse()
{
    for (QAbstractAxis *axis : chart()->axes(Qt::Vertical))
        axis->setReverse(actReverse->isChecked());
    if (m_graph3D)
        m_graph3D->SetReversed(actReverse->isChecked());
}

void TFormGraph::applyLegend()
{
    chart()->legend()->setVisible(actLegend->isChecked());
}

void TFormGraph::copyToClipboard()
{
    // Copies the flat chart view as an image, also while the 3D view is in front.
    QApplication::clipboard()->setPixmap(Chart->grab());
}

// Prints the flat chart on a white background over the page between the printer's margins.
// Example: A4 landscape with 25 mm margins gives left and right floor(100 * 25 / 297) = 8 and top
// and bottom floor(100 * 25 / 210) = 11 percent.
void TFormGraph::PrintTo(QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QRectF page = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    // Whole percentages of the page, as the chart's own print margins are kept.
    auto percent = [](qreal part, qreal whole) { return std::floor(100.0 * part / whole); };
    const qreal left = percent(margins.left(), page.width());
    const qreal right = percent(margins.right(), page.width());
    const qreal top = percent(margins.top(), page.height());
    const qreal bottom = percent(margins.bottom(), page.height());
    // Orientation follows the shape of the page rectangle.
    printer.setPageOrientation(page.width() > page.height() ? QPageLayout::Landscape
                                                            : QPageLayout::Portrait);
    // Full page makes painter coordinates start at the paper edge, so the margins enter only
    // through the target rectangle.
    printer.setFullPage(true);

    const QBrush saved = chart()->backgroundBrush();
    // Puts the gradient back on every return, also when the painter cannot start.
    struct Restore {
        QChart *chart;
        QBrush brush;
        ~Restore() { chart->setBackgroundBrush(brush); }
    } restore{chart(), saved};
    chart()->setBackgroundBrush(Qt::white);

    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowWarning(QStringLiteral("Не удалось начать печать на принтере ") +
                    printer.printerName());
        return;
    }
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    // Example: with 8 percent left and right the chart starts at 8 percent of the paper width and
    // spans 84 percent of it.
    const QRectF target(paper.width() * left / 100.0, paper.height() * top / 100.0,
                        paper.width() * (100.0 - left - right) / 100.0,
                        paper.height() * (100.0 - top - bottom) / 100.0);
    // Not proportional: the chart fills the space between the margins.
    Chart->render(&painter, target, Chart->viewport()->rect(), Qt::IgnoreAspectRatio);
    painter.end();
}

// Starts from A4 landscape with 25 mm margins; cancelling page setup or the print dialog prints
// nothing.
void TFormGraph::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter));
    // Without a print server there are only file printers, which have no page setup of
    // their own: the print dialog's page options serve instead.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        QPageSetupDialog setup(&printer, this);
        if (runDialog(setup) != QDialog::Accepted)
            return;
    }
    QPrintDialog dialog(&printer, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    PrintTo(printer);
}

// Forwards mouse events on the flat chart's viewport to the rotation handlers and clears the
// status when the pointer leaves; nothing is consumed here, the result comes from the base filter.
bool TFormGraph::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Chart->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            ChartMouseDown(mouse->button(), mouse->position().toPoint());
            break;
        }
        case QEvent::MouseMove:
            ChartMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        case QEvent::MouseButtonRelease:
            ChartMouseUp(static_cast<QMouseEvent *>(event)->button());
            break;
        case QEvent::Leave:
            ShowPointStatus(-1, -1);
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A left press only starts the hold timer; rotation begins in TimerTimer if the button is still
// down when it fires.
void TFormGraph::ChartMouseDown(Qt::MouseButton button, const QPoint &pos)
{
    Q_UNUSED(pos);
    if (button != Qt::LeftButton)
        return;
    m_leftDown = true;
    Timer->start();
}

// After the left button has been held 100 ms, enters rotate mode with a perspective camera; -1,-1
// marks that no position is known yet, so the first move only records it.
void TFormGraph::TimerTimer()
{
    Timer->stop();
    if (!m_leftDown)
        return;
    m_rotateMode = true;
    m_orthogonal = false;
    m_lastPos = QPoint(-1, -1);
    if (m_graph3D)
        m_graph3D->SetCamera(m_elevation, m_rotation, m_orthogonal);
}

void TFormGraph::ChartMouseMove(const QPoint &pos)
{
    if (!m_rotateMode)
        return;
    if (m_lastPos != QPoint(-1, -1)) {
        // Deltas wrap into 0..359, also when negative. Example: rotation 345 moved 20 pixels right
        // gives 365 % 360 = 5; rotation 5 moved 10 left gives (-5 % 360 + 360) % 360 = 355. Moving
        // up raises the elevation.
        m_rotation = ((m_rotation + pos.x() - m_lastPos.x()) % 360 + 360) % 360;
        m_elevation = ((m_elevation + m_lastPos.y() - pos.y()) % 360 + 360) % 360;
        if (m_graph3D)
            m_graph3D->SetCamera(m_elevation, m_rotation, m_orthogonal);
    }
    m_lastPos = pos;
}

// Ends rotation; the camera stays in perspective until the next Load.
void TFormGraph::ChartMouseUp(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    m_leftDown = false;
    Timer->stop();
    m_rotateMode = false;
}
