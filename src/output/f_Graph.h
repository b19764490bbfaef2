#pragma once
// The chart window of a register browser: the browsed rows (a matrix copy) drawn as a line,
// bar, pie or area chart over a chosen X column and ticked value columns; zoom, scroll,
// copy, print; the user's choices kept under the browser's "\GraphType" key.
#include "Graph3D.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <vector>

class QAction;
class QChart;
class QCategoryAxis;
class QChartView;
class QComboBox;
class QDockWidget;
class QLabel;
class QMainWindow;
class QPrinter;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TMatrix;

class TFormGraph : public QDialog {
    Q_OBJECT
public:
    enum ChartKind { Line = 0, Bar = 1, Pie = 2, Area = 3 };
    struct KindInfo {
        QString caption;
        ChartKind kind;
        bool sideBySide; // "В ряд" possible
    };
    // The four kinds in drop-down order.
    static const std::vector<KindInfo> &Kinds();

    // Line and area series of more points than this are drawn from a copy that keeps the
    // first, lowest, highest and last point of every stretch; zooming re-reads the visible
    // stretch at full detail.
    static constexpr int kDecimateAbove = 4000;
    // The points (ascending x) from `from` to `to`, one outside at each end, decimated to at
    // most four a bucket when there are more than four a bucket.
    static QList<QPointF> Decimate(const QList<QPointF> &points, double from, double to,
                                   int buckets);

    explicit TFormGraph(QWidget *parent = nullptr);
    ~TFormGraph() override;

    // The key the choices are kept under; empty: nothing is read or written.
    QString SettingsKey;

    // Fills the lists from the matrix (kept, not owned) and draws; the title is the chart's.
    void Load(TMatrix *matrix, const QString &title);
    int ShowModal();

    // Rebuilds the series from the current choices.
    void BuildSeries();
    ChartKind CurrentKind() const;
    QChart *chart() const;
    // The X column applied to the matrix last, -1 none.
    int AppliedXColumn() const { return m_appliedX; }
    // The 3D view's angles and projection, as the mouse left them.
    int Elevation() const { return m_elevation; }
    int Rotation() const { return m_rotation; }
    bool Orthogonal() const { return m_orthogonal; }
    bool RotateMode() const { return m_rotateMode; }
    TGraph3D *Graph3D() const { return m_graph3D; }

    // Status bar over a point of series `series` (index in the chart) and row `row`; an
    // invalid series or row clears it.
    void ShowPointStatus(int series, int row);
    // Draws the chart on the printer: margins as whole percentages of the page, the
    // background white while printing.
    void PrintTo(QPrinter &printer);

    // Mouse on the chart (rotation of the 3D view).
    void ChartMouseDown(Qt::MouseButton button, const QPoint &pos);
    void ChartMouseMove(const QPoint &pos);
    void ChartMouseUp(Qt::MouseButton button);
    void TimerTimer();

    QMainWindow *Frame;
    QChartView *Chart;
    QStackedWidget *Views;
    QToolBar *TBXToolbar;
    QComboBox *cbChartType;
    QDockWidget *panParameters;
    QComboBox *cbXValue;
    QTreeWidget *vstYValues;
    QStatusBar *StatusBar;
    QLabel *sbPanels[3];
    QTimer *Timer;
    QAction *actZoomInH, *actZoomOutH, *actZoomInV, *actZoomOutV, *act3D, *actRow, *actLegend,
        *actReverse, *actCopyToClipboard, *actPrint, *actLeft, *actRight, *actUp, *actDown;

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *makeAction(const char *name, const QString &caption, const QKeySequence &keys = {},
                        bool checkable = false);
    void buildActions();
    void buildLayout();
    void readSettings();
    void writeSettings();
    void zoom(int dx, int dy);
    void scroll(int stepsX, int stepsY);
    void applyReverse();
    void applyLegend();
    void copyToClipboard();
    void print();
    void wireHover();
    QString labelOf(int row) const;
    // After a zoom or scroll: labels and decimated points for the stretch in sight.
    void redecimate();
    void labelAxis(QCategoryAxis *axis, double from, double to);
    void show3D(ChartKind kind, const std::vector<TGraph3D::Column> &columns,
                const QStringList &labels, int rows);
    void setPanel(int index, const QString &text);

    TMatrix *m_matrix = nullptr;
    int m_appliedX = -1;
    bool m_loading = false;
    bool m_rotateMode = false;
    bool m_orthogonal = true;
    int m_elevation = 315;
    int m_rotation = 345;
    QPoint m_lastPos{-1, -1};
    bool m_leftDown = false;
    bool m_redecimating = false;
    QTimer *m_decimation = nullptr;
    TGraph3D *m_graph3D = nullptr;
    // What the series were built from: per series, its title and the matrix row per point.
    struct Drawn {
        QString title;
        int column = -1;
        std::vector<int> rows;
        QList<QPointF> full; // all points, kept when the series shows a decimated copy
    };
    std::vector<Drawn> m_drawn;
    QStringList m_labels; // the X label of every matrix row
};
