#pragma once
#include "Trash.h"

#include <QMainWindow>
#include <memory>

class QAction;

namespace db {
class Connection;
class Query;
} // namespace db

namespace widgets {
class DatasetModel;
class GroupingGrid;
} // namespace widgets

// "Корзина": every deleted row of the catalogue, grouped by table, with when and by whom it
// was deleted. The checked rows (or the current one when none is checked) are restored or
// removed for good.
class TFormTrash : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormTrash(db::Connection *connection, QWidget *parent = nullptr);
    ~TFormTrash() override;

    void Refresh();
    // The rows the commands act on: the checked ones, else the current one.
    QList<home::TrashRow> ChosenRows() const;
    void ToggleCurrent();
    void CheckAll();
    void Restore(bool withSubtrees);
    void Purge();

    widgets::GroupingGrid *Grid() const { return m_grid; }
    QAction *actRefresh;
    QAction *actCheck;
    QAction *actCheckAll;
    QAction *actRestore;
    QAction *actRestoreTree;
    QAction *actPurge;

signals:
    // Rows came back or went for good: the journals show it.
    void catalogueChanged();

private:
    void updateActions();

    db::Connection *m_connection;
    std::unique_ptr<db::Query> m_query;
    widgets::DatasetModel *m_dataset;
    widgets::GroupingGrid *m_grid;
};
