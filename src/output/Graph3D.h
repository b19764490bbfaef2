#pragma once
// The chart window's 3D view of bars and areas. Its series are made whether or not the
// view can be shown; the view itself needs OpenGL and exists only where a context can be
// made (not on the offscreen platform the tests run on).
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;
class QAbstract3DGraph;
class QAbstract3DSeries;
class QBar3DSeries;
class QSurface3DSeries;

class TGraph3D : public QObject {
    Q_OBJECT
public:
    struct Column {
        QString title;
        std::vector<int> rows; // matrix rows with a value, ascending
        std::vector<double> values;
    };
    // The mouse on the 3D view, handed to the window's own rotation.
    struct Mouse {
        std::function<void(Qt::MouseButton, const QPoint &)> press;
        std::function<void(const QPoint &)> move;
        std::function<void(Qt::MouseButton)> release;
    };

    explicit TGraph3D(QObject *parent = nullptr);
    ~TGraph3D() override;

    static bool OpenGLAvailable();

    // Bars: side by side every column is a series of its own; otherwise one series with a
    // row per column, one behind the other. `rows` places, labelled by `labels`.
    void SetBars(const std::vector<Column> &columns, const QStringList &labels, int rows,
                 bool sideBySide);
    // Areas: a band per column with at least two values, at x = the row numbers.
    void SetAreas(const std::vector<Column> &columns);
    void Clear();
    bool ShowsBars() const { return m_bars; }
    QList<QBar3DSeries *> BarSeries() const { return m_barSeries; }
    QList<QSurface3DSeries *> AreaSeries() const { return m_areaSeries; }

    // The view over the current series, made on first call; nullptr without OpenGL.
    QWidget *View(QWidget *parent, const Mouse &mouse);
    // Angles as the chart keeps them: elevation 270 (from above) to 360 (from the front),
    // rotation 0-359 around the vertical axis.
    void SetCamera(int elevation, int rotation, bool orthogonal);
    void SetReversed(bool reversed);

private:
    void attach();
    QAbstract3DGraph *graph() const;

    bool m_bars = true;
    bool m_reversed = false;
    int m_elevation = 315, m_rotation = 345;
    bool m_orthogonal = true;
    QList<QBar3DSeries *> m_barSeries;
    QList<QSurface3DSeries *> m_areaSeries;
    QStringList m_rowLabels, m_columnLabels;
    class Views;
    Views *m_views = nullptr;
};
