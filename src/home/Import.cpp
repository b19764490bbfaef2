/*
 * Reads catalogue rows from a CSV file or a collection file (XML, plain or as an entry inside a
 * zip archive) into ImportTable, and writes them into the item table of one journal. Text is
 * decoded as UTF-8, falling back to Windows-1251, and the CSV separator is chosen by trial
 * parsing. GuessColumn pairs file columns with ImportFields. ImportRows then inserts every row in
 * a single transaction: it skips titles already present, creates missing categories and people
 * through NameCache, and records loans in hl_Out. Search triggers on the item table are suspended
 * during the inserts and resumed with the highest id from before them; a write conflict reruns the
 * whole import.
 */
#include "Import.h"

#include "CatalogueSearch.h"
#include "Lending.h"
#include "platform/db/Atomic.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Driver.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"
#include "shell/ConnectInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <stdexcept>
#include <zip.h>

namespace home {

namespace {

// Windows-1251 from 0x80 on; 0xC0..0xFF are А..я in order.
const char16_t cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Bytes below 0x80 stay as they are, 0x80..0xBF are looked up in the table, and 0xC0..0xFF map in
// order from U+0410, so 0xC1 gives U+0411. Each byte becomes exactly one character.
QString fromCp1251(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            text += QChar(b);
        else if (b < 0xC0)
            text += QChar(cp1251High[b - 0x80]);
        else
            text += QChar(char16_t(0x0410 + (b - 0xC0)));
    }
    return text;
}

// A negative column (an unmapped field is -1) or one past a short row reads as an empty string, so
// missing fields come out blank instead of failing.
QString cell(const QStringList &row, int column)
{
    return column >= 0 && column < row.size() ? row[column].trimmed() : QString();
}

// The table and column names that one journal kind is stored under.
struct KindTables {
    const char *items;
    const char *title;    // column of the title (or content)
    const char *author;   // column of the author, nullptr when the journal has none
    const char *category; // dictionary table of the category
    const char *link;     // the item's column linking to it
};

// An unknown kind throws before importOnce opens its transaction.
KindTables tablesOf(qint32 kind)
{
    switch (kind) {
    case KindBooks:
        return {"hl_Books", "Name", "Autor", "hl_Category", "ID_Category"};
    case KindAudio:
        return {"hl_Audio", "Solution", nullptr, "hl_CategoryAudio", "category_id"};
    case KindVideo:
        return {"hl_Video", "Solution", nullptr, "hl_CategoryVideo", "Category_id"};
    case KindOther:
        return {"hl_Other", "Name", nullptr, "hl_TypeOther", "ID_TypeOther"};
    default:
        throw db::DbError(QStringLiteral("Неизвестный журнал для импорта: %1").arg(kind));
    }
}

// The 0x1F separator keeps the two parts apart: title "ab" with author "c" and title "a" with
// author "bc" give different keys.
QString keyOf(const QString &title, const QString &author)
{
    return title.toCaseFolded() + QChar(0x1f) + author.toCaseFolded();
}

// An insert prepared once and run for every row: preparing it anew each time (with the
// search index's trigger compiled into it) costs more than the insert itself.
class PreparedInsert {
public:
    // The SQL goes through the driver's translate before it is prepared. Parameter names are
    // stored lowercased, so binding by name ignores letter case.
    PreparedInsert(db::Connection &connection, const QString &sql) : m_connection(connection)
    {
        const QByteArray utf8 = connection.driver()->translate(sql).toUtf8();
        int offset = 0;
        m_statement = connection.driver()->prepare(utf8, offset);
        if (!m_statement)
            throw db::DbError(QStringLiteral("Пустой текст запроса"));
        for (int i = 0; i < m_statement->parameterCount(); ++i)
            m_index.insert(m_statement->parameterName(i).toLower(), i);
    }
    // Names that are not parameters of the statement are skipped. The id returned is the driver's
    // lastInsertId after the run.
    qint64 run(const QList<QPair<QString, QVariant>> &values)
    {
        for (const auto &[name, value] : values)
            if (const auto index = m_index.constFind(name.toLower()); index != m_index.constEnd())
                m_statement->bind(*index, value);
        m_statement->run(nullptr);
        return m_connection.driver()->lastInsertId();
    }

private:
    db::Connection &m_connection;
    std::unique_ptr<db::Statement> m_statement;
    QHash<QString, int> m_index;
};

// Finds a live row of a dictionary by its name (letter case ignored), creating it when
// missing; `created` counts the new ones.
class NameCache {
public:
    // Loads the live rows in id order; when two names fold to the same key, the lower id is kept
    // because later duplicates are not inserted.
    NameCache(db::Connection &connection, QString table, QString column)
        : m_connection(connection), m_table(std::move(table)), m_column(std::move(column))
    {
        db::Query query(&connection);
        query.setSql(QStringLiteral("select id, %1 from %2 where Del = 0 order by id")
                         .arg(m_column, m_table));
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            const QString name = query.field(1).asString().trimmed().toCaseFolded();
            if (!m_ids.contains(name))
                m_ids.insert(name, query.field(0).asInteger());
        }
    }
    // On a miss, the trimmed name is inserted, with Creator when a user is logged in. The new id
    // is cached, so later rows with the same name in any case reuse it.
    qint64 idOf(const QString &name, int &created)
    {
        const QString key = name.trimmed().toCaseFolded();
        if (const auto found = m_ids.constFind(key); found != m_ids.constEnd())
            return *found;
        QList<QPair<QString, QVariant>> values{{QStringLiteral("name"), name.trimmed()}};
        QString sql = QStringLiteral("insert into %1 (%2) values (:name)").arg(m_table, m_column);
        if (ConnectInfo.UserId > 0) {
            sql = QStringLiteral("insert into %1 (%2, Creator) values (:name, :creator)")
                      .arg(m_table, m_column);
            values.append({QStringLiteral("creator"), ConnectInfo.UserId});
        }
        db::Query query(&m_connection);
        query.setSql(sql);
        for (const auto &[param, value] : values)
            query.setParam(param, value);
        query.execSql();
        const qint64 id = m_connection.driver()->lastInsertId();
        m_ids.insert(key, id);
        ++created;
        return id;
    }

private:
    db::Connection &m_connection;
    QString m_table;
    QString m_column;
    QHash<QString, qint64> m_ids;
};

// Reads one named entry whole. A missing entry, a short read or an empty entry all leave `bytes`
// empty and end in the exception below; the archive is closed before that.
QByteArray zipEntry(const QString &path, const char *name)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        throw std::runtime_error(
            QStringLiteral("Файл не открывается как архив: %1").arg(path).toStdString());
    QByteArray bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_file_t *file = nullptr;
    if (zip_stat(archive, name, 0, &stat) == 0 && (file = zip_fopen(archive, name, 0))) {
        bytes.resize(qsizetype(stat.size));
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (read != zip_int64_t(stat.size))
            bytes.clear();
    }
    zip_close(archive);
    if (bytes.isEmpty())
        throw std::runtime_error(QStringLiteral("В архиве нет списка коллекции (%1): %2")
                                     .arg(QLatin1String(name), path)
                                     .toStdString());
    return bytes;
}

} // namespace

// A UTF-8 byte-order mark is dropped first. If any byte sequence is invalid UTF-8, the whole input
// is read as Windows-1251 instead.
QString DecodeText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return fromCp1251(data);
}

// Each candidate parses the first 64 KiB, and at most 10 rows are weighed. Score = rows agreeing
// with the first row's width × 100 + that width, or 0 for a single column. With ';' giving 10 rows
// of 4 columns the score is 1004; with ',' giving 6 columns in only 3 rows it is 306, so ';' wins.
// Ties keep the earlier candidate, and ';' is the default.
QChar DetectSeparator(const QString &text)
{
    const QList<QChar> candidates{QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t'),
                                  QLatin1Char('|')};
    QChar best = QLatin1Char(';');
    int bestScore = -1;
    for (const QChar separator : candidates) {
        const QList<QStringList> rows = ParseCsv(text.left(64 * 1024), separator);
        const int lines = qMin<int>(int(rows.size()), 10);
        if (lines == 0)
            continue;
        // Columns of the first row, counted only when the following rows agree.
        const int columns = int(rows[0].size());
        int agreeing = 0;
        for (int i = 0; i < lines; ++i)
            if (rows[i].size() == columns)
                ++agreeing;
        const int score = columns > 1 ? agreeing * 100 + columns : 0;
        if (score > bestScore) {
            bestScore = score;
            best = separator;
        }
    }
    return best;
}

// A quote opens quoting only at the start of a field. Inside quotes, a doubled quote is one
// literal quote, and separators and line breaks are kept as text. CR LF counts as one line break.
QList<QStringList> ParseCsv(const QString &text, QChar separator)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, fieldStarted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
            fieldStarted = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            row << field;
            field.clear();
            fieldStarted = false;
            // A blank line parses as one empty field and is dropped.
            if (!(row.size() == 1 && row[0].isEmpty()))
                rows << row;
            row.clear();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // A last line without a line break is still kept; after a final break all state is reset, so
    // no empty row is added.
    if (fieldStarted || !field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

// The first parsed row becomes the column captions. An empty file gives no columns and no rows.
ImportTable ReadCsvFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(file.errorString(), path).toStdString());
    const QString text = DecodeText(file.readAll());
    QList<QStringList> rows = ParseCsv(text, DetectSeparator(text));
    ImportTable table;
    if (!rows.isEmpty())
        table.columns = rows.takeFirst();
    table.rows = rows;
    return table;
}

// Only the first bytes are peeked: "PK" marks a zip archive, whose tellico.xml entry is read.
// Otherwise the file is reopened and read whole as XML. The file is closed first so zipEntry can
// open it by path.
QList<ImportTable> ReadCollectionFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(file.errorString(), path).toStdString());
    const QByteArray head = file.peek(4);
    file.close();
    if (head.startsWith("PK"))
        return ReadCollectionXml(zipEntry(path, "tellico.xml"));
    file.open(QIODevice::ReadOnly);
    return ReadCollectionXml(file.readAll());
}

// Each collection element becomes one table, and an entry's fields fill five fixed columns.
// depthInEntry counts nesting, so the entry's own end element is recognized. A loan is matched
// only to an entry already read in the same collection, because entryRows is cleared per
// collection and filled at each entry's end.
QList<ImportTable> ReadCollectionXml(const QByteArray &xml)
{
    QList<ImportTable> tables;
    QXmlStreamReader reader(xml);
    ImportTable *current = nullptr;
    QHash<QString, int> entryRows; // entry id -> row of the current table
    QStringList row;
    QString entryId, person;
    QHash<QString, QStringList> values; // element -> texts of the current entry
    // Author, artist and director share column 1, and publisher, label and studio share column 2;
    // any other element gives -1 and is ignored.
    auto columnOf = [](const QStringView name) -> int {
        static const QHash<QString, int> columns{
            {QStringLiteral("title"), 0},     {QStringLiteral("author"), 1},
            {QStringLiteral("artist"), 1},    {QStringLiteral("director"), 1},
            {QStringLiteral("publisher"), 2}, {QStringLiteral("label"), 2},
            {QStringLiteral("studio"), 2},    {QStringLiteral("genre"), 3},
            {QStringLiteral("comments"), 4},  {QStringLiteral("plot"), 4}};
        return columns.value(name.toString(), -1);
    };
    int depthInEntry = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (name == QLatin1String("collection")) {
                // Types 2 and 5 become books, 3 video and 4 audio; every other type is kind 0, and
                // those tables are removed at the end.
                const int type = reader.attributes().value(QLatin1String("type")).toInt();
                const qint32 kind = type == 2 || type == 5 ? KindBooks
                                    : type == 3            ? KindVideo
                                    : type == 4            ? KindAudio
                                                           : 0;
                tables.append(ImportTable());
                current = &tables.last();
                current->kind = kind;
                current->columns = QStringList{
                    QStringLiteral("Название"), QStringLiteral("Автор"), QStringLiteral("Издатель"),
                    QStringLiteral("Категория"), QStringLiteral("Примечание")};
                entryRows.clear();
            } else if (name == QLatin1String("entry") && current) {
                entryId = reader.attributes().value(QLatin1String("id")).toString();
                // A fresh row of five empty columns for each entry.
                row = QStringList(5);
                depthInEntry = 1;
            } else if (depthInEntry > 0) {
                ++depthInEntry;
                const int column = columnOf(name);
                if (column >= 0) {
                    const QString text =
                        reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    // readElementText has already consumed the element's end tag, so no end event
                    // will come for it; the depth is lowered here instead.
                    --depthInEntry;
                    if (!text.isEmpty()) {
                        // Several authors or genres: joined, the first category only.
                        if (column == 3 && !row[column].isEmpty())
                            continue;
                        row[column] =
                            row[column].isEmpty()
                                ? text
                                : row[column] +
                                      (column == 4 ? QStringLiteral("\n") : QStringLiteral(", ")) +
                                      text;
                    }
                }
            } else if (name == QLatin1String("borrower")) {
                // The borrower's name is carried into the loan elements that follow it.
                person = reader.attributes().value(QLatin1String("name")).toString();
            } else if (name == QLatin1String("loan") && current) {
                const QXmlStreamAttributes attributes = reader.attributes();
                const int target =
                    entryRows.value(attributes.value(QLatin1String("entryRef")).toString(), -1);
                if (target >= 0) {
                    ImportLoan loan;
                    loan.person = person;
                    loan.out = QDate::fromString(
                        attributes.value(QLatin1String("loanDate")).toString(), Qt::ISODate);
                    loan.due = QDate::fromString(
                        attributes.value(QLatin1String("dueDate")).toString(), Qt::ISODate);
                    // A missing or unreadable loan date counts as today.
                    if (!loan.out.isValid())
                        loan.out = QDate::currentDate();
                    // Loans are keyed by row index; a second loan of the same entry replaces the
                    // first.
                    current->loans.insert(target, loan);
                }
            }
        } else if (reader.isEndElement()) {
            // The entry's row index is recorded under its id just as the row is appended.
            if (depthInEntry > 0 && --depthInEntry == 0 && current) {
                entryRows.insert(entryId, int(current->rows.size()));
                current->rows.append(row);
            } else if (reader.name() == QLatin1String("collection")) {
                current = nullptr;
            }
        }
    }
    // A parse error throws with its line number, and the tables read so far are dropped.
    if (reader.hasError())
        throw std::runtime_error(QStringLiteral("Ошибка в файле коллекции (строка %1): %2")
                                     .arg(reader.lineNumber())
                                     .arg(reader.errorString())
                                     .toStdString());
    tables.removeIf([](const ImportTable &table) { return table.kind == 0; });
    return tables;
}

// Only books have a publisher; kinds other than books, audio and video have no author.
QList<ImportField> ImportFields(qint32 kind)
{
    switch (kind) {
    case KindBooks:
        return {ImportField::Title, ImportField::Author, ImportField::Publisher,
                ImportField::Category, ImportField::Note};
    case KindAudio:
    case KindVideo:
        return {ImportField::Title, ImportField::Author, ImportField::Category, ImportField::Note};
    default:
        return {ImportField::Title, ImportField::Category, ImportField::Note};
    }
}

QString ImportFieldCaption(ImportField field)
{
    switch (field) {
    case ImportField::Title:
        return QStringLiteral("Название");
    case ImportField::Author:
        return QStringLiteral("Автор");
    case ImportField::Publisher:
        return QStringLiteral("Издатель");
    case ImportField::Category:
        return QStringLiteral("Категория");
    case ImportField::Note:
        return QStringLiteral("Примечание");
    }
    return {};
}

// Columns are scanned left to right, and the first whose case-folded caption contains any of the
// field's words wins. For example, "Название книги" matches Title through "назв". The result is -1
// when nothing matches.
int GuessColumn(const QStringList &columns, ImportField field)
{
    static const QHash<int, QStringList> words{
        {int(ImportField::Title), {"назв", "заглав", "title", "name", "содерж", "предмет"}},
        {int(ImportField::Author), {"автор", "author", "исполн", "artist", "режисс", "director"}},
        {int(ImportField::Publisher), {"издат", "publisher", "label", "studio"}},
        {int(ImportField::Category),
         {"катег", "жанр", "category", "genre", "тип", "type", "рубрик"}},
        {int(ImportField::Note), {"примеч", "коммент", "note", "comment", "дополн", "описан"}},
    };
    const QStringList candidates = words.value(int(field));
    for (int i = 0; i < columns.size(); ++i)
        for (const QString &word : candidates)
            if (columns[i].trimmed().toCaseFolded().startsWith(word) ||
                columns[i].toCaseFolded().contains(word))
                return i;
    return -1;
}

namespace {

ImportReport importOnce(db::Connection &connection, const ImportTable &table,
                        const QHash<ImportField, int> &mapping, const ImportProgress &progress,
                        bool *cancelled)
{
    // Cleared first, so the flag is true only after a cancel in this run.
    if (cancelled)
        *cancelled = false;
    const KindTables target = tablesOf(table.kind);
    const int titleColumn = mapping.value(ImportField::Title, -1);
    if (titleColumn < 0)
        throw db::DbError(QStringLiteral("Не выбран столбец с названием"));
    const QString items = QLatin1String(target.items);
    const QString title = QLatin1String(target.title);
    // Only books have an author column, so `books` also selects the author and publisher columns
    // of the insert.
    const bool books = target.author != nullptr;

    ImportReport report;
    // Every insert shares one transaction, so any failure or a cancel leaves the catalogue
    // untouched.
    connection.beginTransaction();
    int current = -1;
    try {
        // Keys of the live rows; rows repeated within the file also end up here and count as
        // duplicates.
        QSet<QString> known;
        {
            db::Query query(&connection);
            query.setSql(
                books ? QStringLiteral("select Name, Autor from hl_Books where Del = 0")
                      : QStringLiteral("select %1, '' from %2 where Del = 0").arg(title, items));
            query.open();
            for (query.first(); !query.eof(); query.next())
                known.insert(keyOf(query.field(0).asString().trimmed(),
                                   query.field(1).asString().trimmed()));
        }
        NameCache categories(connection, QLatin1String(target.category), QStringLiteral("Name"));
        NameCache people(connection, QStringLiteral("hl_People"), QStringLiteral("FIO"));
        const QString insert =
            QStringLiteral("insert into %1 (%2, %3, Dop, Creator%4) values (:title, :category, "
                           ":note, :creator%5)")
                .arg(items, title, QLatin1String(target.link),
                     books ? QStringLiteral(", Autor, Publishers") : QString(),
                     books ? QStringLiteral(", :author, :publisher") : QString());
        // The highest id before the import is passed to ResumeSearchTriggers; ids above it belong
        // to the rows this import adds.
        qint64 lastBefore = 0;
        {
            db::Query query(&connection);
            query.setSql(QStringLiteral("select max(id) from %1").arg(items));
            query.open();
            lastBefore = query.field(0).asInteger();
        }
        SuspendSearchTriggers(connection, items);
        PreparedInsert insertItem(connection, insert);
        PreparedInsert insertLoan(
            connection, QStringLiteral("insert into hl_Out (Cat, Object_ID, People_ID, DateOut, "
                                       "DatePlan) values (:cat, :item, :people, :out, :plan)"));
        const int total = int(table.rows.size());
        for (current = 0; current < total; ++current) {
            const QStringList &row = table.rows[current];
            QString name = cell(row, titleColumn);
            const QString author = cell(row, mapping.value(ImportField::Author, -1));
            // For these kinds the name becomes "author — title", and that combined name is what
            // the duplicate key uses.
            if (!books && !author.isEmpty() && !name.isEmpty())
                name = author + QStringLiteral(" — ") + name; // a recording names its performer
            if (name.isEmpty())
                continue;
            const QString key = keyOf(name, books ? author : QString());
            if (known.contains(key)) {
                ++report.duplicates;
                continue;
            }
            known.insert(key);
            const QString category = cell(row, mapping.value(ImportField::Category, -1));
            // An empty category is stored as null, without creating a dictionary row.
            const QVariant categoryId =
                category.isEmpty() ? QVariant()
                                   : QVariant(categories.idOf(category, report.categories));
            QList<QPair<QString, QVariant>> values{
                {QStringLiteral("title"), name},
                {QStringLiteral("category"), categoryId},
                {QStringLiteral("note"), cell(row, mapping.value(ImportField::Note, -1))},
                {QStringLiteral("creator"),
                 ConnectInfo.UserId > 0 ? QVariant(ConnectInfo.UserId) : QVariant()}};
            if (books) {
                values.append({QStringLiteral("author"), author});
                values.append({QStringLiteral("publisher"),
                               cell(row, mapping.value(ImportField::Publisher, -1))});
            }
            const qint64 id = insertItem.run(values);
            ++report.added;
            // A loan is written only when this row has one with a non-blank borrower; a missing
            // person is created through NameCache.
            if (const auto loan = table.loans.constFind(current);
                loan != table.loans.constEnd() && !loan->person.trimmed().isEmpty()) {
                const qint64 person = people.idOf(loan->person, report.people);
                insertLoan.run(
                    {{QStringLiteral("cat"), table.kind},
                     {QStringLiteral("item"), id},
                     {QStringLiteral("people"), person},
                     {QStringLiteral("out"), db::toDayNumber(loan->out)},
                     {QStringLiteral("plan"),
                      loan->due.isValid() ? QVariant(db::toDayNumber(loan->due)) : QVariant()}});
                ++report.loans;
            }
            // Progress is reported with the count of rows done at rows 0, 200, 400… and at the
            // last row; 450 rows give 1, 201, 401 and 450. A row skipped by `continue` reports
            // nothing. A false answer rolls back, sets the flag and returns an empty report.
            if (progress && (current % 200 == 0 || current + 1 == total) &&
                !progress(current + 1, total)) {
                connection.rollback();
                if (cancelled)
                    *cancelled = true;
                return {};
            }
        }
        // The triggers are resumed before commit, inside the same transaction.
        ResumeSearchTriggers(connection, items, lastBefore);
        connection.commit();
    } catch (const db::DbError &error) {
        connection.rollback();
        // Errors raised in the row loop get their 1-based row number prefixed and keep their kind;
        // earlier ones are rethrown unchanged.
        if (current >= 0)
            throw db::DbError(QStringLiteral("Запись %1: %2").arg(current + 1).arg(error.message()),
                              error.kind());
        throw;
    } catch (...) {
        // Any other exception also rolls back before it is rethrown.
        connection.rollback();
        throw;
    }
    return report;
}

} // namespace

// Each retry runs importOnce from the start in a new transaction and re-reads the existing rows,
// so rows from a rolled-back attempt are not counted twice.
ImportReport ImportRows(db::Connection &connection, const ImportTable &table,
                        const QHash<ImportField, int> &mapping, const ImportProgress &progress,
                        bool *cancelled)
{
    // A conflict with another client's write starts the import again from its first row.
    return db::retryOnConflict(
        connection, [&] { return importOnce(connection, table, mapping, progress, cancelled); });
}

} // namespace home
