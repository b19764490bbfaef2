#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace db {

class Connection;

// Moving a whole catalogue from one engine to another (or to another catalogue of the same
// engine): every table the two share is copied row for row, ids kept, into an empty target
// in one transaction, and checked before the transaction commits.
//
// An empty target holds the schema and nothing a user wrote: every table is either empty or
// holds exactly the rows a new catalogue is created with (the catalogue's description and the
// built-in administrator). Those rows are replaced by the source's. Anything else refuses the
// copy before a row is written.
//
// Tables of one engine only are left alone: SQLite's own tables and its full-text index (the
// target's index, if it has one, is filled by its triggers as the rows arrive; a new file
// builds its index when the search window first opens), the server's `_column_names`.
//
// Before the commit each table's rows are read back from the target in the same transaction:
// their number and a checksum over the values (an engine-independent digest: a whole number
// counts the same whether the engine keeps it as an integer or a real) must equal the
// source's. Any failure rolls everything back and names the table. The id sequences of the
// target (the server's sequences, SQLite's AUTOINCREMENT counters) are set to the highest id
// the source ever handed out, so new rows get ids above every copied one.

// Where a copy stands. Returning false from the progress callback cancels: nothing is kept.
struct CopyStep {
    qint64 done = 0;       // rows written and rows read back so far
    qint64 total = 0;      // twice the rows: each is written once and read back once
    QString table;         // the table at hand
    bool checking = false; // reading back and comparing, every row already written
};
using CopyProgress = std::function<bool(const CopyStep &step)>;

struct CopyReport {
    bool cancelled = false;
    bool createdFile = false; // the target file did not exist and was made
    int tables = 0;           // tables copied
    qint64 rows = 0;          // rows copied
};

// From one connection string to another. An SQLite target whose file does not exist is
// created from the catalogue's schema (kept in the program); a server target must be a
// database holding the server catalogue. Throws DbError with the reason (the table for
// failures of one table); a created file is removed again on failure or cancel.
CopyReport CopyCatalogue(const QString &from, const QString &to, const CopyProgress &progress = {});
// The same from a connection already open (the program's own); it is only read, in a
// transaction of its own unless one is running.
CopyReport CopyCatalogue(Connection &source, const QString &to, const CopyProgress &progress = {});

// A connection string fit to be shown: the password's value replaced by "***".
QString ConnectionStringForDisplay(const QString &text);

// A new SQLite catalogue at path (which must not exist) from the schema kept in the program:
// the same files scripts/create-db.sh reads, without demo data. Written under a temporary
// name and renamed once complete.
void CreateCatalogueFile(const QString &path);
// The schema's SQL files, in the order they run.
QStringList CatalogueSchemaFiles();

} // namespace db
