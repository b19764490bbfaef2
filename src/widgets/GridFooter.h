#pragma once
#include "GridRoles.h"

#include <QWidget>

class QAbstractItemView;
class QMenu;
#include <functional>

class QHeaderView;
class QMenu;

namespace widgets {

class GroupingModel;

// The summary row under a grid, each text under its column and scrolled with the header.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    GridFooter(QHeaderView *header, QWidget *parent = nullptr);
    void setHeader(QHeaderView *header); // the header whose columns the texts follow
    void setModel(GroupingModel *model);
    // Where the texts come from when there is no grouping model (tree lists).
    void setTextSource(std::function<QString(int)> source);
    void setLeftMargin(int margin);
    int columnAt(int x) const; // logical column under x, -1 when none
    QString textOf(int column) const;

    QSize sizeHint() const override;

signals:
    void menuRequested(int column, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QHeaderView *m_header = nullptr;
    GroupingModel *m_model = nullptr;
    std::function<QString(int)> m_source;
    int m_margin = 0;
};

// The footer function menu ("Сумма" … "Нет") for one summary: the current type checked,
// the numeric functions only for a numeric column; choosing one calls apply. The menu
// deletes itself when closed.
QMenu *makeSummaryMenu(QWidget *parent, bool numeric, SummaryType current,
                       const std::function<void(SummaryType)> &apply);

// Who answers a right click on a summary: the column and whether it was a group footer.
using SummaryMenuHandler = std::function<void(int column, bool forGroup, const QPoint &globalPos)>;

// A right click on a summary acts on the column under it: that column becomes the focused
// one, then the owner's handler answers, or the grid's own menu when it has none.
void requestSummaryMenu(QAbstractItemView *view, int column, bool forGroup, const QPoint &globalPos,
                        const SummaryMenuHandler &handler, const std::function<QMenu *()> &ownMenu);

} // namespace widgets
