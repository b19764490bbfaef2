/*
 * Implements Query and its Field handles: a query holds its SQL text, named parameter values and a
 * connection, and once opened keeps every result row in a RowStore with a current row and bof/eof
 * flags. A Field stores only its owning query and a result-column index, reading metadata from
 * QueryData::infos and values through the query's current cell. open() takes prefetched rows or
 * runs the statement through the connection's driver, then derives FieldInfo per column and
 * rebuilds fields only when column names change. Navigation first posts any pending edit, and
 * positional readers map a field position to its result column through columnOf.
 */
#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "Driver.h"
#include "QueryData.h"
#include "SqlTokenizer.h"

#include <algorithm>

namespace db {

namespace {

// Local to this file: case-insensitive equality used for field-name lookups.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// --- Field ------------------------------------------------------------------------------

QString Field::name() const
{
    // m_index is the result column, not the field's position, so moving a field with
    // setFieldPosition does not change what it reads.
    return m_query->d->infos[size_t(m_index)].name;
}

FieldType Field::type() const
{
    return m_query->d->infos[size_t(m_index)].type;
}

int Field::size() const
{
    return m_query->d->infos[size_t(m_index)].size;
}

QString Field::displayLabel() const
{
    const FieldInfo &info = m_query->d->infos[size_t(m_index)];
    // An empty label falls back to the column name, so clearing a caption with an empty string
    // restores the name.
    return info.label.isEmpty() ? info.name : info.label;
}

void Field::setDisplayLabel(const QString &label)
{
    m_query->d->infos[size_t(m_index)].label = label;
}

bool Field::isVisible() const
{
    return m_query->d->infos[size_t(m_index)].visible;
}

void Field::setVisible(bool visible)
{
    m_query->d->infos[size_t(m_index)].visible = visible;
}

QString Field::displayFormat() const
{
    return m_query->d->infos[size_t(m_index)].format;
}

void Field::setDisplayFormat(const QString &format)
{
    m_query->d->infos[size_t(m_index)].format = format;
}

bool Field::isNull() const
{
    return m_query->currentCell(m_index).kind == CellKind::Null;
}

QVariant Field::value() const
{
    // currentCell returns the edit buffer's cell while the current row is being edited, so a value
    // set with setValue reads back before post.
    return cellVariant(m_query->currentCell(m_index), type());
}

qint64 Field::asInteger() const
{
    return cellInteger(m_query->currentCell(m_index));
}

double Field::asFloat() const
{
    return cellFloat(m_query->currentCell(m_index), type());
}

QString Field::asString() const
{
    return cellString(m_query->currentCell(m_index), type());
}

bool Field::asBoolean() const
{
    return cellBoolean(m_query->currentCell(m_index));
}

QDateTime Field::asDateTime() const
{
    return cellDateTime(m_query->currentCell(m_index));
}

QByteArray Field::asBytes() const
{
    return cellBytes(m_query->currentCell(m_index));
}

void Field::setValue(const QVariant &value)
{
    // Throws unless the query is in Edit or Insert, so callers must call edit() or insert() first.
    m_query->requireEditing();
    QueryData &d = *m_query->d;
    d.buffer[size_t(m_index)] = cellFromVariant(value, type());
    // Only columns flagged here are sent by writeRow; an unchanged column is left out of the
    // INSERT or UPDATE.
    d.changed[size_t(m_index)] = true;
}

void Field::clear()
{
    setValue(QVariant());
}

// --- Query: text and parameters -----------------------------------------------------------

Query::Query(Connection *connection) : d(std::make_unique<QueryData>())
{
    d->connection = connection;
}

Query::~Query() = default;

void Query::setConnection(Connection *connection)
{
    // Rows read through the old connection are dropped first, so no open result outlives its
    // connection.
    close();
    d->connection = connection;
}

Connection *Query::connection() const
{
    return d->connection;
}

void Query::setSql(const QString &text)
{
    if (isOpen())
        close();
    d->sql = text;
    // With parameter checking off the names list is empty, which is also what lets open() use
    // prefetched rows.
    d->paramNames = d->paramCheck ? sqlParameterNames(text) : QStringList();
}

void Query::setSqlLines(const QStringList &lines)
{
    setSql(lines.join(QLatin1String("\r\n")));
}

QString Query::sql() const
{
    return d->sql;
}

void Query::setParamCheck(bool on)
{
    d->paramCheck = on;
    // Recomputed from the current text, so toggling the check takes effect without calling setSql
    // again.
    d->paramNames = on ? sqlParameterNames(d->sql) : QStringList();
}

bool Query::paramCheck() const
{
    return d->paramCheck;
}

QStringList Query::paramNames() const
{
    return d->paramNames;
}

void Query::setParam(const QString &name, const QVariant &value)
{
    // Stored lower-cased so bindParameters can find the value whatever case the statement uses.
    d->params.insert(name.toLower(), value);
}

void Query::bindParameters(Statement &statement, const QVariant &positional) const
{
    for (int i = 0, n = statement.parameterCount(); i < n; ++i) {
        const QString name = statement.parameterName(i);
        // A parameter without a name takes the positional value; readBack passes the row key here,
        // while open and execSql pass an invalid QVariant. Named parameters with no stored value
        // get an invalid QVariant from the hash.
        statement.bind(i, name.isEmpty() ? positional : d->params.value(name.toLower()));
    }
}

// --- Query: running -----------------------------------------------------------------------

void Query::setPrefetched(std::unique_ptr<PrefetchedRows> rows)
{
    d->prefetched = std::move(rows);
}

void Query::open()
{
    // Closing first clears the rows and edit buffer but keeps infos and fields, which the column
    // comparison below needs.
    close();
    if (!d->connection)
        throw DbError(QStringLiteral("Запрос не связан с соединением"));
    // The prefetched rows are taken out unconditionally, so they serve at most one open() even
    // when they do not match.
    std::unique_ptr<PrefetchedRows> prefetched = std::move(d->prefetched);
    std::vector<ColumnInfo> columnInfos;
    // Used only when read for exactly this text and the query has no parameters, since a
    // parameterised statement's rows depend on values bound now.
    if (prefetched && prefetched->sql == d->sql && d->paramNames.isEmpty()) {
        d->rows.swap(prefetched->rows);
        columnInfos = std::move(prefetched->columns);
        prefetched.reset();
    } else {
        prefetched.reset();
        Driver *driver = d->connection->driver();
        const QByteArray utf8 = driver->translate(d->sql).toUtf8();
        int offset = 0;
        auto statement = driver->prepare(utf8, offset);
        if (!statement)
            throw DbError(QStringLiteral("Пустой текст запроса"));
        // No positional value: unnamed parameters get an invalid QVariant.
        bindParameters(*statement, QVariant());

        d->rows.clear();
        try {
            statement->run(&d->rows);
        } catch (...) {
            // A failed run leaves no partial rows behind before the error propagates.
            d->rows.clear();
            throw;
        }
        // Columns are read after the run: a server describes its result only with the result.
        for (int c = 0, n = statement->columnCount(); c < n; ++c)
            columnInfos.push_back(statement->column(c));
    }
    // Run after either path so the stored rows are compacted.
    d->rows.squeeze();

    const int columns = int(columnInfos.size());
    std::vector<FieldInfo> infos(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        const ColumnInfo &column = columnInfos[size_t(c)];
        FieldInfo &info = infos[size_t(c)];
        info.name = column.name;
        info.table = column.table;
        info.origin = column.origin;
        // info.size is filled by fieldTypeOfDeclared through its reference argument; a column
        // without a usable declared type stays Unknown for the pass below.
        info.type = fieldTypeOfDeclared(column.declaredType, column.primaryKey, info.size);
    }

    // Expression columns take the type of their first value.
    for (int c = 0; c < columns; ++c) {
        FieldInfo &info = infos[size_t(c)];
        if (info.type != FieldType::Unknown)
            continue;
        for (int r = 0; r < d->rows.rowCount(); ++r) {
            const CellKind kind = d->rows.cell(r, c).kind;
            if (kind == CellKind::Null)
                continue;
            // The first non-Null value decides; for example a column whose rows are Null, 3.5 and
            // 7 becomes Float. A column that is Null in every row stays Unknown.
            info.type = kind == CellKind::Integer ? FieldType::Integer
                        : kind == CellKind::Real  ? FieldType::Float
                        : kind == CellKind::Blob  ? FieldType::Blob
                                                  : FieldType::Text;
            break;
        }
    }
    // A reopened statement with the same columns keeps its fields and their captions.
    bool same = infos.size() == d->infos.size();
    // Columns are compared by count and by name in order; types and sizes are not compared.
    for (size_t c = 0; same && c < infos.size(); ++c)
        same = infos[c].name == d->infos[c].name;
    for (size_t c = 0; c < infos.size(); ++c) {
        FieldInfo &info = infos[c];
        // When the columns match, the existing Field objects stay, so references held by callers,
        // captions and positions set with setFieldPosition all survive the reopen.
        if (same) {
            info.label = d->infos[c].label;
            info.visible = d->infos[c].visible;
            info.format = d->infos[c].format;
        } else if (info.type == FieldType::Float || info.type == FieldType::Currency ||
                   info.type == FieldType::BCD) {
            // Only new columns get the default numeric format; a matching reopen keeps whatever
            // format was set.
            info.format = QStringLiteral(",0.00");
        }
    }
    d->infos = std::move(infos);
    if (!same)
        buildFields();

    d->open = true;
    d->state = DatasetState::Browse;
    // An empty result leaves current at -1 with both bof and eof true.
    d->current = d->rows.rowCount() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = d->rows.rowCount() == 0;
}

void Query::buildFields()
{
    // Fields are rebuilt in result-column order, so any earlier setFieldPosition ordering is lost.
    d->fields.clear();
    for (int c = 0; c < int(d->infos.size()); ++c)
        d->fields.push_back(std::unique_ptr<Field>(new Field(this, c)));
}

// Runs every statement in the text in turn without touching the open rows, fields or navigation
// state.
int Query::execSql()
{
    if (!d->connection)
        throw DbError(QStringLiteral("Запрос не связан с соединением"));
    Driver *driver = d->connection->driver();
    const QByteArray utf8 = driver->translate(d->sql).toUtf8();
    int offset = 0;
    int affected = 0;
    // Each pass prepares the next statement from offset; the loop ends at the end of the text or
    // when prepare returns no statement, for example after trailing whitespace.
    while (offset < utf8.size()) {
        auto statement = driver->prepare(utf8, offset);
        if (!statement)
            break;
        bindParameters(*statement, QVariant());
        // Affected-row counts add up across statements, so three UPDATEs touching 2, 0 and 5 rows
        // return 7.
        affected += statement->run(nullptr);
    }
    return affected;
}

void Query::close()
{
    // infos and fields are kept, so Field references stay usable and a reopen with the same
    // columns can reuse them.
    d->buffer.clear();
    d->changed.clear();
    d->rows.clear();
    d->open = false;
    d->state = DatasetState::Inactive;
    d->current = -1;
    d->bof = d->eof = true;
}

size_t Query::memoryUsed() const
{
    return d->rows.memoryUsed();
}

bool Query::isOpen() const
{
    return d->open;
}

DatasetState Query::state() const
{
    return d->state;
}

// --- Query: navigation --------------------------------------------------------------------

void Query::checkBrowseMode()
{
    // Moving away from a changed row writes it first; if post throws, the navigation call throws
    // and the current row is unchanged.
    if (d->state == DatasetState::Edit || d->state == DatasetState::Insert)
        post();
}

void Query::first()
{
    checkBrowseMode();
    d->current = d->rows.rowCount() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = d->rows.rowCount() == 0;
}

void Query::next()
{
    checkBrowseMode();
    if (d->current + 1 < d->rows.rowCount()) {
        ++d->current;
        d->bof = d->eof = false;
    } else {
        // At the last row, current stays on it and only eof is set.
        d->eof = true;
    }
}

void Query::prior()
{
    checkBrowseMode();
    if (d->current > 0) {
        --d->current;
        d->bof = d->eof = false;
    } else {
        d->bof = true;
    }
}

void Query::last()
{
    checkBrowseMode();
    // With 5 rows current becomes 4, eof true and bof false; with no rows current becomes -1 and
    // both flags are true.
    d->current = d->rows.rowCount() - 1;
    d->eof = true;
    d->bof = d->rows.rowCount() == 0;
}

bool Query::eof() const
{
    return d->eof;
}

bool Query::bof() const
{
    return d->bof;
}

int Query::recordCount() const
{
    return d->rows.rowCount();
}

int Query::recNo() const
{
    return d->current;
}

void Query::setRecNo(int row)
{
    checkBrowseMode();
    if (d->rows.rowCount() == 0)
        return;
    // Out-of-range requests are clamped: with 10 rows, setRecNo(15) lands on 9 and setRecNo(-3) on
    // 0.
    d->current = qBound(0, row, d->rows.rowCount() - 1);
    d->bof = d->eof = false;
}

// --- Query: fields and values -------------------------------------------------------------

int Query::fieldCount() const
{
    return int(d->fields.size());
}

Field &Query::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw DbError(QStringLiteral("Нет поля с номером %1").arg(index));
    // index is a position in the field order, which setFieldPosition can change.
    return *d->fields[size_t(index)];
}

Field *Query::findField(const QString &name)
{
    // Searches in position order, so with duplicate names the first field by position is returned.
    for (const auto &field : d->fields)
        if (sameName(d->infos[size_t(field->m_index)].name, name))
            return field.get();
    return nullptr;
}

void Query::setFieldPosition(Field &field, int position)
{
    const auto from = std::find_if(d->fields.begin(), d->fields.end(),
                                   [&](const auto &f) { return f.get() == &field; });
    if (from == d->fields.end())
        return;
    // Clamped, so with fields A, B, C moving C to position 9 puts it last and moving C to 0 gives
    // C, A, B.
    position = std::clamp(position, 0, fieldCount() - 1);
    std::unique_ptr<Field> moved = std::move(*from);
    d->fields.erase(from);
    d->fields.insert(d->fields.begin() + position, std::move(moved));
}

int Query::columnOf(int position) const
{
    // After C, A, B from the example above, columnOf(0) is 2; an out-of-range position gives -1.
    return position >= 0 && position < fieldCount() ? d->fields[size_t(position)]->m_index : -1;
}

Field &Query::fieldByName(const QString &name)
{
    Field *found = findField(name);
    if (!found)
        throw DbError(QStringLiteral("Поле не найдено: ") + name);
    return *found;
}

QVariant Query::value(const QString &name) const
{
    // fieldByName is non-const only because it returns a mutable Field; this read does not change
    // the query. Throws when the name is missing.
    return const_cast<Query *>(this)->fieldByName(name).value();
}

CellView Query::cellAt(int row, int column) const
{
    // Out-of-range rows or columns give a default CellView, which callers such as valueAt treat
    // separately.
    if (column < 0 || column >= int(d->infos.size()) || row < 0 || row >= d->rows.rowCount())
        return {};
    // A non-empty buffer means the current row is in Edit or Insert, so readers see unposted
    // values for that row only.
    if (row == d->current && !d->buffer.empty())
        return d->buffer[size_t(column)].view();
    return d->rows.cell(row, column);
}

CellView Query::currentCell(int column) const
{
    return cellAt(d->current, column);
}

QVariant Query::valueAt(int row, int position) const
{
    const int column = columnOf(position);
    const CellView cell = cellAt(row, column);
    // Converted with the field's type; a bad position yields an invalid QVariant rather than
    // throwing.
    return column >= 0 && column < int(d->infos.size())
               ? cellVariant(cell, d->infos[size_t(column)].type)
               : QVariant();
}

bool Query::isNullAt(int row, int position) const
{
    return cellAt(row, columnOf(position)).kind == CellKind::Null;
}

CellView Query::cellAtPosition(int row, int position) const
{
    return cellAt(row, columnOf(position));
}

QString Query::stringAt(int row, int position) const
{
    const int column = columnOf(position);
    const CellView cell = cellAt(row, column);
    return column >= 0 && column < int(d->infos.size())
               ? cellString(cell, d->infos[size_t(column)].type)
               : QString();
}

// --- Query: dynamic properties ------------------------------------------------------------

void Query::setDynamicProperty(const QString &name, const QString &value)
{
    // Property names are case-insensitive: "Unique Table" and "unique table" are the same key.
    d->properties.insert(name.toLower(), value);
}

QString Query::dynamicProperty(const QString &name) const
{
    return d->properties.value(name.toLower());
}

} // namespace db
