// Import of CSV files and collection files into the item journals.
#include "CollectionFixture.h"
#include "HomeFixture.h"
#include "TestRunner.h"
#include "home/CatalogueSearch.h"
#include "home/Import.h"
#include "home/Lending.h"
#include "home/f_Import.h"
#include "platform/db/DbError.h"

#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <zip.h>

using home::ImportField;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QHash<ImportField, int> allColumns()
{
    return {{ImportField::Title, 0},
            {ImportField::Author, 1},
            {ImportField::Publisher, 2},
            {ImportField::Category, 3},
            {ImportField::Note, 4}};
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT
private slots:
    // DecodeText is expected to drop the UTF-8 byte-order mark, to read text that is not valid
    // UTF-8 as Windows-1251 (including Ё, ё and №), and to leave plain ASCII unchanged.
    void textIsUtf8OrWindows1251()
    {
        QCOMPARE(home::DecodeText("\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8"), QStringLiteral("При"));
        QCOMPARE(home::DecodeText("\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\xB8\xB9"),
                 QStringLiteral("Привет Ёё№"));
        QCOMPARE(home::DecodeText("plain"), QStringLiteral("plain"));
    }

    // Each case gives raw text, the separator DetectSeparator must pick, and the rows ParseCsv
    // must return. The cases cover doubled quotes inside a quoted field, a quoted field spanning a
    // newline, CRLF endings, an empty last field ("3," gives "3/"), and a final line break that
    // adds no empty row.
    void csvFieldsAndSeparators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("rows"); // fields joined by '/', rows by '#'
        QTest::newRow("semicolon, quoted")
            << "a;b;c\n\"x;1\";\"he said \"\"hi\"\"\";\"two\nlines\"\n"
            << ";"
            << "a/b/c#x;1/he said \"hi\"/two\nlines";
        QTest::newRow("comma, CRLF") << "a,b\r\n1,2\r\n3,\r\n"
                                     << ","
                                     << "a/b#1/2#3/";
        QTest::newRow("tab") << "Название\tАвтор\nОнегин\tПушкин"
                             << "\t"
                             << "Название/Автор#Онегин/Пушкин";
        // The data line contains a comma, but the semicolons must still win as the separator.
        QTest::newRow("commas inside semicolons") << "a;b\nx, y;z\n"
                                                  << ";"
                                                  << "a/b#x, y/z";
    }
    void csvFieldsAndSeparators()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QString, rows);
        // The data column holds a one-character string, so its first character is the expected
        // separator.
        QCOMPARE(home::DetectSeparator(text), separator[0]);
        QStringList joined;
        // Rows come back as field lists. Joining them with '/' and '#' turns the whole parse into
        // one string that the expected value can be compared with.
        for (const QStringList &row : home::ParseCsv(text, separator[0]))
            joined << row.join(QLatin1Char('/'));
        QCOMPARE(joined.join(QLatin1Char('#')), rows);
    }

    void collectionFileGivesTablesAndLoans()
    {
        QTemporaryDir dir;
        const QString tc = dir.filePath(QStringLiteral("books.tc"));
        {
            int error = 0;
            // Builds a zip collection file in the temporary directory with libzip. With freep set
            // to 0, libzip does not free collectionXml. It reads the data only at zip_close, so
            // the buffer must stay valid until then.
            zip_t *archive = zip_open(QFile::encodeName(tc).constData(), ZIP_CREATE, &error);
            QVERIFY(archive);
            zip_source_t *source =
                zip_source_buffer(archive, collectionXml, strlen(collectionXml), 0);
            // The XML is stored under the entry name tellico.xml, inside the archive
            // ReadCollectionFile opens.
            QVERIFY(zip_file_add(archive, "tellico.xml", source, ZIP_FL_ENC_UTF_8) >= 0);
            QCOMPARE(zip_close(archive), 0);
        }
        // One ImportTable per collection in the file: books first, then audio.
        const QList<home::ImportTable> tables = home::ReadCollectionFile(tc);
        QCOMPARE(tables.size(), 2);
        QCOMPARE(tables[0].kind, home::KindBooks);
        QCOMPARE(tables[0].rows.size(), 3);
        // Fields come in the order allColumns maps: title, author, publisher, category, note. The
        // note keeps a literal '&' after XML parsing.
        QCOMPARE(tables[0].rows[0],
                 (QStringList{"Анна Каренина", "Толстой", "Эксмо", "Роман", "Подарок & память"}));
        QCOMPARE(tables[0].loans.size(), 1);
        // Loans are keyed by row index. Row 2 carries the single loan with its person and due
        // date.
        QCOMPARE(tables[0].loans.value(2).person, QStringLiteral("Сидоров"));
        QCOMPARE(tables[0].loans.value(2).due, QDate(2026, 11, 20));
        QCOMPARE(tables[1].kind, home::KindAudio);
        QCOMPARE(tables[1].rows[0].value(1), QStringLiteral("Вивальди"));

        // A truncated document, not wrapped in an archive, must make ReadCollectionFile throw
        // std::runtime_error rather than return partial tables.
        writeFile(dir.filePath(QStringLiteral("broken.xml")), "<tellico><collection type='2'>");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, home::ReadCollectionFile(dir.filePath(
                                                         QStringLiteral("broken.xml"))));
    }

    void importAddsCreatesAndSkipsDuplicates()
    {
        hometest::Fixture f;
        home::ImportTable table = home::ReadCollectionXml(collectionXml).first();
        // Same title and author as the first row but in different case, so it must count as a
        // duplicate. This row has only two fields, yet the import accepts it.
        table.rows.append({QStringLiteral("анна каренина"), QStringLiteral("ТОЛСТОЙ")});
        // A whitespace-only title is neither added nor counted as a duplicate. The five rows give
        // 2 added plus 2 duplicates plus this one skipped.
        table.rows.append({QStringLiteral(" "), QStringLiteral("Никто")});
        const home::ImportReport report = home::ImportRows(f.connection, table, allColumns());
        QCOMPARE(report.added, 2);
        QCOMPARE(report.duplicates, 2); // Онегин is in the catalogue; Анна Каренина twice
        // Category matching ignores case, so only one new category is created.
        QCOMPARE(report.categories, 1); // "Роман" twice in different case: one category
        QCOMPARE(report.people, 1);
        QCOMPARE(report.loans, 1);
        QCOMPARE(f.scalar(QStringLiteral("select Publishers || '|' || Dop from hl_Books where "
                                         "Name = 'Анна Каренина'"))
                     .toString(),
                 QStringLiteral("Эксмо|Подарок & память"));
        // Both Толстой books must point at the same category row.
        QCOMPARE(f.scalar(QStringLiteral("select count(distinct ID_Category) from hl_Books where "
                                         "Autor = 'Толстой'"))
                     .toInt(),
                 1);
        // Checks that the row-2 loan became an open lending record (DateFact still null) for the
        // Война и мир item, held by Сидоров.
        QCOMPARE(f.scalar(QStringLiteral("select p.FIO from hl_Out o join hl_People p on "
                                         "p.id = o.People_ID join hl_Books b on b.id = o.Object_ID "
                                         "where o.Cat = 2533 and o.DateFact is null and "
                                         "b.Name = 'Война и мир'"))
                     .toString(),
                 QStringLiteral("Сидоров"));

        // A recording names its performer.
        const home::ImportTable music = home::ReadCollectionXml(collectionXml).last();
        // The audio table is imported into the same fixture, where it adds its one recording.
        QCOMPARE(home::ImportRows(f.connection, music, allColumns()).added, 1);
        // For audio, Solution is built as performer, an em dash, then title.
        QCOMPARE(f.scalar(QStringLiteral("select Solution from hl_Audio")).toString(),
                 QStringLiteral("Вивальди — Времена года"));
    }

    void importedRowsAreFoundBySearch()
    {
        hometest::Fixture f;
        // The index is built before the import, so the test sees whether imported rows reach it.
        QVERIFY(home::BuildSearchIndex(f.connection));
        home::ImportTable table = home::ReadCollectionXml(collectionXml).first();
        QCOMPARE(home::ImportRows(f.connection, table, allColumns()).added, 2);
        auto hits = [&](const QString &text) {
            db::Query query(&f.connection);
            home::OpenSearch(query, text);
            return query.recordCount();
        };
        // Search matches prefixes: "толст" finds both imported Толстой books.
        QCOMPARE(hits(QStringLiteral("каренин")), 1);
        QCOMPARE(hits(QStringLiteral("толст")), 2);
        // The triggers are back: a later edit is found too.
        f.connection.execute(QStringLiteral("update hl_Books set Name = 'Воскресение' where "
                                            "Name = 'Война и мир'"));
        QCOMPARE(hits(QStringLiteral("воскрес")), 1);
        // The old name must drop out of the index once the row is renamed.
        QCOMPARE(hits(QStringLiteral("войн")), 0);
    }

    void failingRowRollsEverythingBack()
    {
        hometest::Fixture f;
        // Installs a trigger that rejects the second row. The server connection needs a PL/pgSQL
        // function plus trigger; the local database uses a temporary SQLite trigger with
        // raise(abort).
        if (f.file.onServer())
            f.connection.execute(QStringLiteral(
                "create function refuse() returns trigger language plpgsql as $$ begin "
                "if new.Name = 'Плохая' then raise exception 'отказ'; end if; return new; "
                "end $$;"
                "create trigger refuse before insert on hl_Books for each row "
                "execute function refuse()"));
        else
            f.connection.execute(QStringLiteral(
                "create temp trigger refuse before insert on hl_Books when new.Name = 'Плохая' "
                "begin select raise(abort, 'отказ'); end"));
        home::ImportTable table;
        table.kind = home::KindBooks;
        // A hand-built table whose first row would also create the new category "Новая", so the
        // rollback can be seen in two tables.
        table.columns = {QStringLiteral("Название"), QStringLiteral("Категория")};
        table.rows = {{QStringLiteral("Хорошая"), QStringLiteral("Новая")},
                      {QStringLiteral("Плохая"), QString()}};
        try {
            home::ImportRows(f.connection, table,
                             {{ImportField::Title, 0}, {ImportField::Category, 1}});
            QFAIL("imported past a failing row");
        } catch (const db::DbError &error) {
            // The message names the failing record by its 1-based row number. The server also
            // appends the SQLSTATE of the raised exception.
            QCOMPARE(error.message(), f.file.onServer()
                                          ? QStringLiteral("Запись 2: отказ (SQLSTATE P0001)")
                                          : QStringLiteral("Запись 2: отказ"));
        }
        // The book count must equal what the fixture held before the import, so the "Хорошая" row
        // inserted before the failure was undone too.
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Books")).toInt(), 3);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Category where Name = 'Новая'"))
                     .toInt(),
                 0);
    }

    void dialogPreviewsMapsAndReports()
    {
        hometest::Fixture f;
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("list.csv"));
        // Windows-1251: "Заглавие;Автор;Жанр" and one book.
        writeFile(csv, QByteArray("\xC7\xE0\xE3\xEB\xE0\xE2\xE8\xE5;"
                                  "\xC0\xE2\xF2\xEE\xF0;"
                                  "\xC6\xE0\xED\xF0\n"
                                  "\xC4\xFE\xED\xE0;"
                                  "\xC3\xE5\xF0\xE1\xE5\xF0\xF2;"
                                  "\xD4\xE0\xED\xF2\xE0\xF1\xF2\xE8\xEA\xE0\n"));
        // LoadFile decodes the file, fills the preview and picks a column for each field from the
        // header names. Заглавие maps to title and Жанр to category; a field with no match gets
        // -1.
        TFormImport dialog(&f.connection);
        QVERIFY(dialog.LoadFile(csv));
        QCOMPARE(dialog.tblPreview->rowCount(), 1);
        QCOMPARE(dialog.tblPreview->horizontalHeaderItem(0)->text(), QStringLiteral("Заглавие"));
        QCOMPARE(dialog.tblPreview->item(0, 0)->text(), QStringLiteral("Дюна"));
        QCOMPARE(dialog.mappingCombo(ImportField::Title)->currentData().toInt(), 0);
        QCOMPARE(dialog.mappingCombo(ImportField::Author)->currentData().toInt(), 1);
        QCOMPARE(dialog.mappingCombo(ImportField::Category)->currentData().toInt(), 2);
        QCOMPARE(dialog.mappingCombo(ImportField::Publisher)->currentData().toInt(), -1);
        QVERIFY(dialog.Run());
        // Run reports its counts in a single message, in this order and wording.
        QCOMPARE(f.messages.texts(),
                 QStringList{QStringLiteral("Добавлено записей: 1\nПропущено повторов: 0\nНовых "
                                            "категорий: 1\nНовых людей: 0\nВыдач: 0")});
        QCOMPARE(
            f.scalar(QStringLiteral("select Autor from hl_Books where Name = 'Дюна'")).toString(),
            QStringLiteral("Герберт"));

        f.messages.clear();
        // A file that cannot be read makes LoadFile return false and show exactly one message.
        QVERIFY(!dialog.LoadFile(dir.filePath(QStringLiteral("missing.csv"))));
        QCOMPARE(f.messages.messages.size(), 1);
        QVERIFY(f.messages.messages[0].text.startsWith(QStringLiteral("Файл не прочитан:")));
    }
};
LUMBREL_TEST(TestImport)
#include "tst_import.moc"
