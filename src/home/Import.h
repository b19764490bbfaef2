#pragma once
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}

// Reading other programs' lists into the item journals: CSV files (UTF-8 or Windows-1251,
// the separator found from the text) and collection files of a desktop catalogue program
// (.tc, a zip holding its XML, or the XML itself) with books, videos and music and their loans.
namespace home {

// Text of a file: UTF-8 when the bytes are valid UTF-8 (a byte-order mark dropped), else
// Windows-1251.
QString DecodeText(const QByteArray &bytes);
// The separator among ';', ',', tab and '|' that splits the first lines most evenly.
QChar DetectSeparator(const QString &text);
// Rows of CSV text: quoted fields may hold separators, doubled quotes and line breaks.
QList<QStringList> ParseCsv(const QString &text, QChar separator);

// One journal's worth of rows read from a file.
struct ImportLoan {
    QString person;
    QDate out;
    QDate due; // may be null
};
struct ImportTable {
    qint32 kind = 0;     // the journal, when the file says (0: the user picks)
    QStringList columns; // captions of the file's columns
    QList<QStringList> rows;
    QHash<int, ImportLoan> loans; // row -> open loan
};

// A CSV file: its first row gives the captions. Throws std::runtime_error when unreadable.
ImportTable ReadCsvFile(const QString &path);
// The collections of a catalogue program's file, one table per collection of books, videos
// or music, with columns "Название", "Автор", "Издатель", "Категория", "Примечание".
QList<ImportTable> ReadCollectionFile(const QString &path);
QList<ImportTable> ReadCollectionXml(const QByteArray &xml);

// The journal fields a file column can go to, by kind: title, author (books only),
// publisher (books only), category and note.
enum class ImportField { Title, Author, Publisher, Category, Note };
QList<ImportField> ImportFields(qint32 kind);
QString ImportFieldCaption(ImportField field);
// The file column a field most likely comes from (by caption), or -1.
int GuessColumn(const QStringList &columns, ImportField field);

struct ImportReport {
    int added = 0;
    int duplicates = 0; // same title and author already in the journal (or earlier in the file)
    int categories = 0; // created
    int people = 0;     // created
    int loans = 0;
};
using ImportProgress = std::function<bool(int done, int total)>;
// Adds the rows to the journal of `table.kind` with mapping field -> column, in one
// transaction. Rows without a title are skipped as empty. A failing row rolls everything
// back and its number is in the thrown error; cancelling rolls back too (nothing added:
// report with added 0 is returned and `cancelled` set).
ImportReport ImportRows(db::Connection &connection, const ImportTable &table,
                        const QHash<ImportField, int> &mapping, const ImportProgress &progress = {},
                        bool *cancelled = nullptr);

} // namespace home
