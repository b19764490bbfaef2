#pragma once
#include <QList>
#include <QWidget>

namespace widgets {

// The strip above a grid that shows its grouping columns as buttons, outermost first.
// A column dropped here groups the grid (at the level under the drop point); a button
// dragged away and dropped on the header ungroups it.
class GroupPanel : public QWidget {
    Q_OBJECT
public:
    explicit GroupPanel(QWidget *parent = nullptr);

    void setColumns(const QList<int> &columns, const QStringList &captions);
    QList<int> columns() const { return m_columns; }
    // The text of an empty panel.
    static QString emptyText();
    QString text() const; // what the panel shows
    int levelAt(const QPoint &pos) const;

    QSize sizeHint() const override;

signals:
    void groupRequested(int column, int level);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QRect buttonRect(int level) const;

    QList<int> m_columns;
    QStringList m_captions;
    QPoint m_pressPos;
    int m_pressed = -1;
};

} // namespace widgets
