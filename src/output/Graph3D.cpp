/*
 * Keeps a 3D chart's series apart from any widget. SetBars and SetAreas rebuild the series lists,
 * which this object owns. View makes, on its first call, a stacked widget holding a bar graph and
 * a surface graph. From then on attach clears both graphs, hands them the current series and shows
 * the page of the current kind. SetCamera and SetReversed always store their arguments and apply
 * them only once the view exists. attach replays them, so settings made before View take effect
 * when it is made. Clear takes series out of a live graph before deleting them.
 */
#include "Graph3D.h"

#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPointer>
#include <QStackedWidget>
#include <QtDataVisualization/Q3DBars>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QAbstract3DInputHandler>
#include <QtDataVisualization/QBar3DSeries>
#include <QtDataVisualization/QBarDataProxy>
#include <QtDataVisualization/QCategory3DAxis>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtDataVisualization/QValue3DAxis>

namespace {

// Hands the mouse to the chart window, which rotates the way its 2D twin does.
class RotateInput : public QAbstract3DInputHandler {
public:
    // Each callback may be empty; each event checks its own before calling.
    explicit RotateInput(TGraph3D::Mouse mouse) : m_mouse(std::move(mouse)) {}
    void mousePressEvent(QMouseEvent *event, const QPoint &pos) override
    {
        if (m_mouse.press)
            m_mouse.press(event->button(), pos);
    }
    void mouseMoveEvent(QMouseEvent *, const QPoint &pos) override
    {
        if (m_mouse.move)
            m_mouse.move(pos);
    }
    void mouseReleaseEvent(QMouseEvent *event, const QPoint &) override
    {
        if (m_mouse.release)
            m_mouse.release(event->button());
    }

private:
    TGraph3D::Mouse m_mouse;
};

// Applied to the bar graph and the surface graph alike, so switching kinds keeps the look.
void styleTheme(Q3DTheme *theme)
{
    // White walls on the window's pale blue.
    theme->setBackgroundEnabled(true);
    theme->setBackgroundColor(Qt::white);
    theme->setWindowColor(QColor(151, 154, 230));
    theme->setLabelBackgroundEnabled(false);
    // The flat chart's colours, one a series.
    theme->setBaseColors({QColor(0x20, 0x9f, 0xdf), QColor(0x99, 0xca, 0x53),
                          QColor(0xf6, 0xa6, 0x25), QColor(0x6d, 0x5f, 0xd5),
                          QColor(0xbf, 0x59, 0x3e)});
}

} // namespace

// stack is a QPointer, so it turns null if its parent widget destroys it. Clear, graph, attach and
// SetReversed test it and then treat the graphs as gone.
class TGraph3D::Views {
public:
    QPointer<QStackedWidget> stack;
    Q3DBars *bars = nullptr;
    Q3DSurface *surface = nullptr;
    QWidget *barsView = nullptr;
    QWidget *surfaceView = nullptr;
};

TGraph3D::TGraph3D(QObject *parent) : QObject(parent) {}

// Clear runs first so the series leave the graphs while they still exist. Deleting the stack then
// destroys the graph windows inside their containers.
TGraph3D::~TGraph3D()
{
    Clear();
    if (m_views)
        delete m_views->stack;
    delete m_views;
}

bool TGraph3D::OpenGLAvailable()
{
    // Probed once per process by trying to create a context; the answer is cached in the static.
    static const bool available = [] {
        QOpenGLContext context;
        return context.create() && context.isValid();
    }();
    return available;
}

void TGraph3D::Clear()
{
    // Without a live view the series belong to no graph and are only deleted.
    const bool shown = m_views && m_views->stack;
    for (QBar3DSeries *series : m_barSeries) {
        if (shown)
            m_views->bars->removeSeries(series);
        delete series;
    }
    for (QSurface3DSeries *series : m_areaSeries) {
        if (shown)
            m_views->surface->removeSeries(series);
        delete series;
    }
    m_barSeries.clear();
    m_areaSeries.clear();
}

void TGraph3D::SetBars(const std::vector<Column> &columns, const QStringList &labels, int rows,
                       bool sideBySide)
{
    // m_bars selects the bar page in attach and the bar graph in graph().
    Clear();
    m_bars = true;
    m_columnLabels = labels;
    m_rowLabels.clear();
    // Each row has `rows` default items. A value goes to index column.rows[i], so every listed row
    // must be below `rows`; unlisted places keep the default item.
    auto rowOf = [rows](const Column &column) {
        auto *row = new QBarDataRow(rows);
        for (size_t i = 0; i < column.rows.size(); ++i)
            (*row)[column.rows[i]].setValue(float(column.values[i]));
        return row;
    };
    // Side by side: three columns give three series, each with one row labelled by its title and
    // the shared column labels.
    if (sideBySide) {
        for (const Column &column : columns) {
            auto *series = new QBar3DSeries;
            series->setName(column.title);
            auto *array = new QBarDataArray;
            array->append(rowOf(column));
            series->dataProxy()->resetArray(array, {column.title}, labels);
            m_barSeries << series;
        }
    } else if (!columns.empty()) {
        auto *series = new QBar3DSeries;
        auto *array = new QBarDataArray;
        for (const Column &column : columns) {
            array->append(rowOf(column));
            m_rowLabels << column.title;
        }
        series->setName(m_rowLabels.join(QStringLiteral(", ")));
        series->dataProxy()->resetArray(array, m_rowLabels, labels);
        m_barSeries << series;
    }
    attach();
}

void TGraph3D::SetAreas(const std::vector<Column> &columns)
{
    Clear();
    m_bars = false;
    // A column with fewer than two values is skipped but keeps its index, so the z places of later
    // bands do not shift.
    for (size_t c = 0; c < columns.size(); ++c) {
        const Column &column = columns[c];
        if (column.rows.size() < 2)
            continue;
        // A band of depth 0.6 around the column's place.
        auto *array = new QSurfaceDataArray;
        // Two rows of the same points at different z make the surface a strip; column 2, for
        // example, spans z 1.7 to 2.3.
        for (const float z : {float(c) - 0.3f, float(c) + 0.3f}) {
            auto *row = new QSurfaceDataRow;
            row->reserve(qsizetype(column.rows.size()));
            for (size_t i = 0; i < column.rows.size(); ++i)
                row->append(
                    QSurfaceDataItem(QVector3D(float(column.rows[i]), float(column.values[i]), z)));
            array->append(row);
        }
        auto *series = new QSurface3DSeries;
        series->setName(column.title);
        series->setDrawMode(QSurface3DSeries::DrawSurface);
        series->setFlatShadingEnabled(true);
        series->dataProxy()->resetArray(array);
        m_areaSeries << series;
    }
    attach();
}

QAbstract3DGraph *TGraph3D::graph() const
{
    if (!m_views || !m_views->stack)
        return nullptr;
    // The graph of the current kind, or nullptr until View has made a live stack.
    return m_bars ? static_cast<QAbstract3DGraph *>(m_views->bars)
                  : static_cast<QAbstract3DGraph *>(m_views->surface);
}

QWidget *TGraph3D::View(QWidget *parent, const Mouse &mouse)
{
    if (!OpenGLAvailable())
        return nullptr;
    // Made once: later calls return the same stack and ignore their parent and mouse arguments.
    if (!m_views) {
        m_views = new Views;
        m_views->stack = new QStackedWidget(parent);
        m_views->bars = new Q3DBars;
        m_views->surface = new Q3DSurface;
        for (QAbstract3DGraph *graph : {static_cast<QAbstract3DGraph *>(m_views->bars),
                                        static_cast<QAbstract3DGraph *>(m_views->surface)}) {
            styleTheme(graph->activeTheme());
            // Each graph gets its own handler holding a copy of the callbacks.
            graph->setActiveInputHandler(new RotateInput(mouse));
            graph->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
        }
        m_views->bars->setMultiSeriesUniform(true);
        // The containers put the graph windows into the stack, one page per kind.
        m_views->barsView = QWidget::createWindowContainer(m_views->bars, m_views->stack);
        m_views->surfaceView = QWidget::createWindowContainer(m_views->surface, m_views->stack);
        m_views->stack->addWidget(m_views->barsView);
        m_views->stack->addWidget(m_views->surfaceView);
        // The stack owns the windows now; this object deletes it before the series.
        attach();
    }
    return m_views->stack;
}

void TGraph3D::attach()
{
    if (!m_views || !m_views->stack)
        return;
    // Both graphs are emptied first, so series from the previous kind do not stay in the hidden
    // graph.
    for (QBar3DSeries *series : m_views->bars->seriesList())
        m_views->bars->removeSeries(series);
    for (QSurface3DSeries *series : m_views->surface->seriesList())
        m_views->surface->removeSeries(series);
    for (QBar3DSeries *series : m_barSeries)
        m_views->bars->addSeries(series);
    for (QSurface3DSeries *series : m_areaSeries)
        m_views->surface->addSeries(series);
    m_views->stack->setCurrentWidget(m_bars ? m_views->barsView : m_views->surfaceView);
    // Replays the stored camera and axis direction on the freshly filled graph.
    SetCamera(m_elevation, m_rotation, m_orthogonal);
    SetReversed(m_reversed);
}

void TGraph3D::SetCamera(int elevation, int rotation, bool orthogonal)
{
    m_elevation = elevation;
    m_rotation = rotation;
    m_orthogonal = orthogonal;
    QAbstract3DGraph *view = graph();
    if (!view)
        return;
    // 360 looks from the front, 270 from above; rotation turns around the vertical axis.
    const float vertical = float(std::clamp(360 - elevation, 0, 90));
    // Rotations above 180 become negative: 345 turns into -15.
    const float horizontal = float(rotation > 180 ? rotation - 360 : rotation);
    view->setOrthoProjection(orthogonal);
    view->scene()->activeCamera()->setCameraPosition(horizontal, vertical);
}

void TGraph3D::SetReversed(bool reversed)
{
    m_reversed = reversed;
    if (!m_views || !m_views->stack)
        return;
    // Both graphs are set, so switching between bars and areas keeps the direction.
    m_views->bars->valueAxis()->setReversed(reversed);
    m_views->surface->axisY()->setReversed(reversed);
}
