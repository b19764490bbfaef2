#pragma once
#include <QMainWindow>
#include <QPair>
#include <functional>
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

// A window of the catalogue's tools: one grouping grid over a query of its own (no footer),
// commands as text buttons on a toolbar, a status bar.
class THomeToolWindow : public QMainWindow {
    Q_OBJECT
public:
    widgets::GroupingGrid *Grid() const { return m_grid; }
    db::Query *Query() const { return m_query.get(); }

protected:
    THomeToolWindow(db::Connection *connection, const QString &title, QWidget *parent);
    ~THomeToolWindow() override;

    // An action of the window, its keys working anywhere in it.
    QAction *makeAction(const char *name, const QString &caption, const QKeySequence &keys);
    // An action whose keys work only while the grid has the focus (Enter on a row).
    QAction *makeGridAction(const char *name, const QString &caption,
                            const QList<QKeySequence> &keys);
    QToolBar *makeToolBar(const QString &name, const QList<QAction *> &actions);

    using ColumnWidths = QList<QPair<const char *, int>>;
    // Runs `open` on the query (a failure is told and leaves the grid empty) and shows the
    // rows; the first time the grid gets the columns' widths and groupField's grouping.
    // False when `open` failed.
    bool showRows(const std::function<void(db::Query &)> &open, const ColumnWidths &widths,
                  const char *groupField = nullptr);

    db::Connection *m_connection;
    std::unique_ptr<db::Query> m_query;
    widgets::DatasetModel *m_dataset;
    widgets::GroupingGrid *m_grid;

private:
    bool m_laidOut = false;
};
