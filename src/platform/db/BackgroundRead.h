#pragma once
#include "PrefetchedRows.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Connection;

// Reads the rows of one statement on a worker thread, over a second read-only connection to
// the same catalogue file, while the window goes on; a query of the same text then opens with
// them (Query::setPrefetched) instead of running the statement. Embedded files only.
class BackgroundRead : public QObject {
    Q_OBJECT
public:
    // Null when the connection is not an open file outside a transaction (a second connection
    // would miss uncommitted changes).
    static std::unique_ptr<BackgroundRead> start(Connection &connection, const QString &sql);
    ~BackgroundRead() override; // interrupts the read and waits for the worker

    QString sql() const { return m_sql; }
    bool isFinished() const;
    void wait();
    // The rows once finished; null when the read failed or was interrupted, and after the
    // first call.
    std::unique_ptr<PrefetchedRows> take();

    // Runs on the worker thread before the read begins (tests hold the read there).
    static std::function<void()> &beforeRead();

signals:
    void finished(); // delivered on the thread that started the read

private:
    BackgroundRead() = default;
    struct Shared;
    QString m_sql;
    std::shared_ptr<Shared> m_shared;
};

} // namespace db
