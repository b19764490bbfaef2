#pragma once
#include <QTreeView>

namespace widgets {

class GridBehaviour;

// The view of a grouped grid: uniform row heights, group rows drawn across the whole width;
// the cell range, check marks and hints are the shared grid behaviour.
class GridView : public QTreeView {
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);
    GridBehaviour *behaviour() const { return m_behaviour; }

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    int depthOf(const QModelIndex &index) const;

    GridBehaviour *m_behaviour;
};

} // namespace widgets
