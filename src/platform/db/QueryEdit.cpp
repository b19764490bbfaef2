// Changes of a Query's rows: edit, insert, post, cancel, locate, resync.
#include "Connection.h"
#include "DbError.h"
#include "Driver.h"
#include "Query.h"
#include "QueryData.h"

namespace db {

namespace {

// Strips surrounding spaces, one leading "dbo." prefix and one pair of brackets or double quotes,
// so " dbo.[Orders] " becomes "Orders". A lone "[" is kept because the pair check needs at least
// two characters.
QString bareName(QString name)
{
    name = name.trimmed();
    if (name.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
        name = name.mid(4);
    if (name.size() >= 2 &&
        ((name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) ||
         (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))))
        name = name.mid(1, name.size() - 2);
    return name;
}

// Case-insensitive comparison used for table, column and field names in this file.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void Query::requireEditing() const
{
    if (d->state != DatasetState::Edit && d->state != DatasetState::Insert)
        throw DbError(QStringLiteral("Набор данных не находится в режиме редактирования"));
}

void Query::edit()
{
    // Already editing is a no-op, so a pending buffer and its change flags are not reset.
    if (d->state == DatasetState::Edit || d->state == DatasetState::Insert)
        return;
    if (!d->open)
        throw DbError(QStringLiteral("Набор данных закрыт"));
    // With no current row, editing means adding one.
    if (d->current < 0) {
        insert();
        return;
    }
    const int columns = int(d->infos.size());
    // The buffer starts as a copy of the current row with no change flags, so post sends only the
    // columns set afterwards.
    d->buffer.assign(size_t(columns), EditCell{});
    for (int c = 0; c < columns; ++c)
        d->buffer[size_t(c)] = EditCell::copy(d->rows.cell(d->current, c));
    d->changed.assign(size_t(columns), false);
    d->state = DatasetState::Edit;
}

void Query::insert()
{
    if (!d->open)
        throw DbError(QStringLiteral("Набор данных закрыт"));
    // A pending edit of another row is posted before the new row is appended.
    checkBrowseMode();
    const int columns = int(d->infos.size());
    // A row of Nulls is appended to the stored rows at once, so recordCount includes it while
    // inserting; cancel removes it again.
    d->rows.beginRow();
    for (int c = 0; c < columns; ++c)
        d->rows.addNull();
    d->rows.endRow();
    d->current = d->rows.rowCount() - 1;
    d->bof = d->eof = false;
    // The buffer holds default cells rather than the stored Nulls, and cellAt shows the buffer for
    // the current row.
    d->buffer.assign(size_t(columns), EditCell{});
    d->changed.assign(size_t(columns), false);
    d->state = DatasetState::Insert;
}

void Query::setValue(const QString &name, const QVariant &value)
{
    fieldByName(name).setValue(value);
}

void Query::cancel()
{
    if (d->state == DatasetState::Insert) {
        d->rows.removeRow(d->current);
        // The appended row was the last one, so current falls back to the new last row: with 3
        // rows plus the inserted one, current goes from 3 to 2; an emptied set gives -1.
        d->current = qMin(d->current, d->rows.rowCount() - 1);
        d->eof = d->bof = d->rows.rowCount() == 0;
    }
    if (d->state == DatasetState::Edit || d->state == DatasetState::Insert)
        d->state = DatasetState::Browse;
    // In Browse there is nothing to undo; the buffer is cleared anyway.
    d->buffer.clear();
    d->changed.clear();
}

QString Query::uniqueTable() const
{
    // An explicit property wins; otherwise every column with an origin table must name the same
    // table, ignoring case.
    const QString named = bareName(dynamicProperty(QStringLiteral("Unique Table")));
    if (!named.isEmpty())
        return named;
    QString table;
    for (const FieldInfo &info : d->infos) {
        if (info.table.isEmpty())
            continue;
        if (table.isEmpty())
            table = info.table;
        else if (!sameName(table, info.table))
            throw DbError(QStringLiteral("Не задана таблица для записи изменений (Unique Table)"));
    }
    if (table.isEmpty())
        throw DbError(QStringLiteral("Набор данных нельзя изменять: нет таблицы для записи"));
    return table;
}

// The field that holds the key `id` of the table, preferring one read from that table.
int Query::keyColumn(const QString &table) const
{
    int any = -1;
    for (int c = 0; c < int(d->infos.size()); ++c) {
        const FieldInfo &info = d->infos[size_t(c)];
        // A column whose origin is id in the target table is preferred; otherwise the first column
        // named id, from any table, is used, and -1 means none.
        if (sameName(info.table, table) && sameName(info.origin, QLatin1String("id")))
            return c;
        if (any < 0 && sameName(info.name, QLatin1String("id")))
            any = c;
    }
    return any;
}

void Query::post()
{
    requireEditing();
    const QString table = uniqueTable();
    const int key = keyColumn(table);
    if (key < 0)
        throw DbError(QStringLiteral("В наборе данных нет поля id"));
    Driver *driver = d->connection->driver();
    // A transaction is opened here only when none is running, so a caller's transaction is neither
    // committed nor rolled back by post.
    const bool own = !driver->inTransaction();
    if (own)
        driver->beginTransaction();
    try {
        writeRow(table, key);
        // For an insert this is the key just read from lastInsertId or set by the caller; it is
        // read back as an integer.
        const CellView id = d->buffer[size_t(key)].view();
        readBack(id.integer, table, key);
        if (own)
            driver->commit();
    } catch (...) {
        if (own) {
            // A failing rollback is swallowed so the original error is the one rethrown.
            try {
                driver->rollback();
            } catch (const DbError &) {
                // The engine may have rolled back already.
            }
        }
        // On failure the buffer, change flags and state stay as they were, so the caller can fix
        // values and post again or cancel.
        throw;
    }
    // Only after a successful commit does the buffer, refreshed by readBack, replace the stored
    // row.
    d->rows.beginRow();
    for (const EditCell &cell : d->buffer)
        d->rows.addCell(cell.view());
    d->rows.endRowReplacing(d->current);
    d->buffer.clear();
    d->changed.clear();
    d->state = DatasetState::Browse;
}

// Sends the changed values of the columns read from table; an inserted row's new key goes
// into the key field.
void Query::writeRow(const QString &table, int key)
{
    Driver *driver = d->connection->driver();
    const bool inserting = d->state == DatasetState::Insert;
    QStringList names;
    std::vector<int> columns;
    for (int c = 0; c < int(d->infos.size()); ++c) {
        const FieldInfo &info = d->infos[size_t(c)];
        // Columns not changed, not read from the target table, or computed without an origin
        // column are never written.
        if (!d->changed[size_t(c)] || !sameName(info.table, table) || info.origin.isEmpty())
            continue;
        // An update never sets the key; an insert sends it only when the caller gave a value,
        // otherwise the engine assigns it.
        if (c == key && (!inserting || d->buffer[size_t(c)].kind == CellKind::Null))
            continue;
        // Two fields from the same origin column are sent once; the first by result-column order
        // wins.
        bool duplicate = false;
        for (const QString &name : names)
            duplicate = duplicate || sameName(name, info.origin);
        if (duplicate)
            continue;
        names << info.origin;
        columns.push_back(c);
    }
    const QString keyName = d->infos[size_t(key)].origin.isEmpty() ? QStringLiteral("id")
                                                                   : d->infos[size_t(key)].origin;
    QString sql;
    if (inserting) {
        if (names.isEmpty()) {
            // An insert with nothing changed still creates a row with the table's defaults.
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(driver->quoteName(table));
        } else {
            QStringList quoted, marks;
            for (const QString &name : names) {
                quoted << driver->quoteName(name);
                marks << QStringLiteral("?");
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(driver->quoteName(table), quoted.join(QLatin1String(", ")),
                           marks.join(QLatin1String(", ")));
        }
    } else {
        // An update with no changed columns runs nothing, and post still reads the row back.
        if (names.isEmpty())
            return;
        QStringList sets;
        for (const QString &name : names)
            sets << driver->quoteName(name) + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                  .arg(driver->quoteName(table), sets.join(QLatin1String(", ")),
                       driver->quoteName(keyName));
    }
    const QByteArray utf8 = sql.toUtf8();
    int offset = 0;
    auto statement = driver->prepare(utf8, offset);
    // Values bind in the order of names, to placeholders 0, 1, and so on.
    for (size_t i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        statement->bind(int(i), cellVariant(d->buffer[size_t(c)].view(), FieldType::Unknown));
    }
    if (!inserting) {
        const CellView old = d->rows.cell(d->current, key);
        // The WHERE placeholder comes last and takes the key as stored before editing, so the row
        // is found by its original key.
        statement->bind(int(columns.size()), cellVariant(old, FieldType::Unknown));
    }
    const int affected = statement->run(nullptr);
    // Zero rows affected by an update means the row was not found by its key and is treated as an
    // error.
    if (!inserting && affected == 0)
        throw DbError(QStringLiteral("Запись не найдена: она удалена или изменена другим "
                                     "пользователем"));
    if (inserting && d->buffer[size_t(key)].kind == CellKind::Null) {
        EditCell id;
        id.kind = CellKind::Integer;
        id.integer = driver->lastInsertId();
        d->buffer[size_t(key)] = id;
    }
}

// Re-reads the row with the given key into the edit buffer: through "Resync Command" when
// set (its "?" is the key), otherwise the columns of table by key.
void Query::readBack(qint64 id, const QString &table, int key)
{
    Driver *driver = d->connection->driver();
    const QString resync = dynamicProperty(QStringLiteral("Resync Command")).trimmed();
    const bool byCommand = !resync.isEmpty();
    QString sql;
    if (byCommand) {
        // The command text goes through the driver's translation, as the query's own SQL does in
        // open.
        sql = driver->translate(resync);
    } else {
        const QString keyName = d->infos[size_t(key)].origin.isEmpty()
                                    ? QStringLiteral("id")
                                    : d->infos[size_t(key)].origin;
        sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                  .arg(driver->quoteName(table), driver->quoteName(keyName));
    }
    const QByteArray utf8 = sql.toUtf8();
    int offset = 0;
    auto statement = driver->prepare(utf8, offset);
    if (!statement)
        return;
    // The key binds to unnamed "?" parameters; named ones take the query's parameter values.
    bindParameters(*statement, QVariant(qlonglong(id)));
    RowStore rows;
    statement->run(&rows);
    if (rows.rowCount() == 0)
        return; // the row no longer passes the command's conditions: keep what was written
    const int columns = statement->columnCount();
    std::vector<QString> names(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        names[size_t(c)] = statement->column(c).name;
    // When the command returns exactly as many columns as the query has fields, they are matched
    // by position; otherwise by field name. Without a command, only fields of the target table are
    // matched by origin column.
    const bool byPosition = byCommand && columns == int(d->infos.size());
    for (int f = 0; f < int(d->infos.size()); ++f) {
        const FieldInfo &info = d->infos[size_t(f)];
        int source = -1;
        if (byPosition) {
            source = f;
        } else if (byCommand) {
            for (int c = 0; c < columns && source < 0; ++c)
                if (sameName(names[size_t(c)], info.name))
                    source = c;
        } else if (sameName(info.table, table)) {
            for (int c = 0; c < columns && source < 0; ++c)
                if (sameName(names[size_t(c)], info.origin))
                    source = c;
        }
        // Fields with no matching result column keep their buffer values.
        if (source >= 0)
            d->buffer[size_t(f)] = EditCell::copy(rows.cell(0, source));
    }
}

bool Query::locate(qint64 id)
{
    // A pending edit is posted before moving; the state itself is not changed here.
    checkBrowseMode();
    Field *key = findField(QStringLiteral("id"));
    if (!key)
        return false;
    const int column = key->index();
    for (int r = 0; r < d->rows.rowCount(); ++r) {
        const CellView cell = d->rows.cell(r, column);
        // Null keys never match; the first row whose key equals id becomes current, and when none
        // matches the current row is unchanged.
        if (cell.kind != CellKind::Null && cellInteger(cell) == id) {
            d->current = r;
            d->bof = d->eof = false;
            return true;
        }
    }
    return false;
}

void Query::resync()
{
    // Does nothing while editing or with no current row, and returns silently when the rows have
    // no key column; uniqueTable can still throw.
    if (d->state != DatasetState::Browse || d->current < 0)
        return;
    const QString table = uniqueTable();
    const int key = keyColumn(table);
    if (key < 0)
        return;
    const int columns = int(d->infos.size());
    // The edit buffer serves as scratch space for readBack; the state stays Browse.
    d->buffer.assign(size_t(columns), EditCell{});
    for (int c = 0; c < columns; ++c)
        d->buffer[size_t(c)] = EditCell::copy(d->rows.cell(d->current, c));
    try {
        readBack(cellInteger(d->rows.cell(d->current, key)), table, key);
    } catch (...) {
        // The buffer is emptied on failure so cellAt stops showing it for the current row.
        d->buffer.clear();
        throw;
    }
    d->rows.beginRow();
    for (const EditCell &cell : d->buffer)
        d->rows.addCell(cell.view());
    d->rows.endRowReplacing(d->current);
    d->buffer.clear();
}

void Query::removeCurrentRow()
{
    // An edit in progress is abandoned; an inserted row is already removed by cancel, so nothing
    // more is removed.
    if (d->state == DatasetState::Edit || d->state == DatasetState::Insert) {
        const bool inserted = d->state == DatasetState::Insert;
        cancel();
        if (inserted)
            return;
    }
    if (d->current < 0)
        return;
    // Only the in-memory rows change here; no statement is run.
    d->rows.removeRow(d->current);
    d->current = qMin(d->current, d->rows.rowCount() - 1);
    d->bof = d->eof = d->rows.rowCount() == 0;
}

// Holds everything putRowsBack needs to restore navigation; the Field objects stay in the query.
struct RowsAside::Data {
    RowStore rows;
    std::vector<FieldInfo> infos;
    int current = -1;
    bool bof = true;
    bool eof = true;
};

RowsAside::RowsAside() = default;
RowsAside::~RowsAside() = default;
RowsAside::RowsAside(RowsAside &&other) noexcept = default;
RowsAside &RowsAside::operator=(RowsAside &&other) noexcept = default;

RowsAside::operator bool() const
{
    // An empty aside comes from a closed query or was already put back.
    return d != nullptr;
}

RowsAside Query::setRowsAside()
{
    RowsAside aside;
    if (!d->open)
        return aside;
    if (d->state == DatasetState::Edit || d->state == DatasetState::Insert)
        cancel();
    aside.d = std::make_unique<RowsAside::Data>();
    // Swapped rather than copied, so the query's rows become empty; infos are copied because the
    // query keeps its fields built on them.
    aside.d->rows.swap(d->rows);
    aside.d->infos = d->infos;
    aside.d->current = d->current;
    aside.d->bof = d->bof;
    aside.d->eof = d->eof;
    // Closes after the copy, so the query ends closed with its fields still in place.
    close();
    return aside;
}

void Query::putRowsBack(RowsAside &&rows)
{
    if (!rows.d)
        return;
    close();
    RowsAside::Data &kept = *rows.d;
    d->rows.swap(kept.rows);
    // Fields are rebuilt only when the count differs; with the same count the existing Field
    // objects are kept and read the restored infos by column index.
    const bool sameFields = kept.infos.size() == d->infos.size();
    d->infos = std::move(kept.infos);
    if (!sameFields)
        buildFields();
    d->open = true;
    d->state = DatasetState::Browse;
    d->current = kept.current;
    d->bof = kept.bof;
    d->eof = kept.eof;
    // Emptying the aside makes it false, so passing it back twice has no effect.
    rows.d.reset();
}

} // namespace db
