#pragma once
#include "Lending.h"

#include <QMainWindow>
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

// "Должники": everyone who holds items past their planned return, the person with the
// oldest planned day first and each person's items together (the user may group by person). "Напоминание" copies a reminder for the current row's person
// (and writes an e-mail when their address holds one); Enter or a double click shows the
// lending row in the lending journal.
class TFormDebtors : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormDebtors(db::Connection *connection, QWidget *parent = nullptr);
    ~TFormDebtors() override;

    home::Clock Today; // the system's date when empty
    // Shows the lending row with that id in the lending journal.
    std::function<void(qint64 lendingId)> OpenLending;

    void Refresh();
    // The reminder for the current row's person; empty on a group row or without rows.
    QString CurrentReminder() const;
    void Remind();

    widgets::GroupingGrid *Grid() const { return m_grid; }
    db::Query *Query() const { return m_query.get(); }
    QAction *actRefresh;
    QAction *actRemind;
    QAction *actOpenLending;

private:
    QDate today() const;
    qint64 currentValue(const char *field) const;
    void updateActions();

    db::Connection *m_connection;
    std::unique_ptr<db::Query> m_query;
    widgets::DatasetModel *m_dataset;
    widgets::GroupingGrid *m_grid;
};
