// The catalogue-wide search: the index and its triggers, the words typed, the window, and a
// hit opened in its journal from the main window.
#include "FileOnly.h"
#include "HomeFixture.h"
#include "MainWindowForms.h"
#include "TestRunner.h"
#include "browse/BrowseGrid.h"
#include "dictionary/f_Browser.h"
#include "dictionary/f_BrowserRegistration.h"
#include "home/CatalogueSearch.h"
#include "home/Lending.h"
#include "home/RegisterHomeJournals.h"
#include "home/f_Books.h"
#include "home/f_CatalogueSearch.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "shell/f_PageControl.h"
#include "shell/f_dm_home.h"
#include "shell/f_main.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

using home::KindBooks;

namespace {

// Hits as "kind:id" in the order found.
QStringList hits(db::Connection &connection, const QString &text)
{
    // Runs the same search the window runs. Each hit's id column packs a journal kind and a row
    // id, which SearchKind and SearchRowId take apart; for example, 2533:4 is book 4.
    db::Query query(&connection);
    home::OpenSearch(query, text);
    QStringList result;
    for (query.first(); !query.eof(); query.next()) {
        const qint64 key = query.fieldByName(QStringLiteral("id")).asInteger();
        result << QStringLiteral("%1:%2").arg(home::SearchKind(key)).arg(home::SearchRowId(key));
    }
    return result;
}

} // namespace

class TestCatalogueSearch : public QObject {
    Q_OBJECT
private slots:
    // Each word becomes a quoted prefix term and keeps its letter case. Spaces, quotes, stars,
    // minus signs and parentheses only split words, so words such as OR and NEAR stay as plain
    // words. Text with no word at all gives an empty expression.
    void typedWordsBecomePrefixTerms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expression");
        QTest::newRow("one word") << "Онегин"
                                  << "\"Онегин\"*";
        QTest::newRow("two words") << "  пуш  onE "
                                   << "\"пуш\"* \"onE\"*";
        QTest::newRow("operators dropped") << "\"a\" OR b* -c NEAR(d)"
                                           << "\"a\"* \"OR\"* \"b\"* \"c\"* \"NEAR\"* \"d\"*";
        QTest::newRow("no word") << " ,.;\"* "
                                 << "";
    }
    void typedWordsBecomePrefixTerms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expression);
        QCOMPARE(home::SearchMatchExpression(text), expression);
    }

    void findsAcrossJournalsIgnoringLetterCase()
    {
        hometest::Fixture f;
        // Two rows are added to the fixture's catalogue: an audio row and book 4, which both name
        // Чайковский, and book 4 also names Пушкин.
        f.connection.execute(QStringLiteral(
            "insert into hl_Audio (id, Solution, Dop) values (1, 'Времена года', 'Чайковский');"
            "insert into hl_Books (id, Name, Autor, Dop) values (4, 'Пиковая дама', 'Пушкин', "
            "'опера — Чайковский');"));
        // The server's search reads the tables themselves: nothing to build there.
        QCOMPARE(home::HasSearchIndex(f.connection), f.file.onServer());
        QVERIFY(home::BuildSearchIndex(f.connection));
        QVERIFY(home::HasSearchIndex(f.connection));

        // The prefix matches three rows: the fixture's own books with that author and the new book
        // 4.
        QCOMPARE(hits(f.connection, QStringLiteral("пушк")).size(), 3);
        // Typed in capitals, the prefix still finds book 1; letter case is ignored.
        QCOMPARE(hits(f.connection, QStringLiteral("ОНЕГ")), QStringList{"2533:1"});
        // Grouped by journal: the books (2533) before the audio (2535).
        QCOMPARE(hits(f.connection, QStringLiteral("чайковск")), (QStringList{"2533:4", "2535:1"}));
        // Every word must match, so only book 4 has both Пушкин and Пиковая.
        QCOMPARE(hits(f.connection, QStringLiteral("пушкин пиков")), QStringList{"2533:4"});
        // The people journal (kind 2506) is searched too; person 2's address holds the word.
        QCOMPARE(hits(f.connection, QStringLiteral("тверь")), QStringList{"2506:2"});
        // A word found nowhere gives no hits and no error.
        QCOMPARE(hits(f.connection, QStringLiteral("Толстой")), QStringList{});

        db::Query query(&f.connection);
        home::OpenSearch(query, QStringLiteral("мцыр"));
        // The Journal column names the journal of the hit. Body holds the row's text, which is
        // compared here exactly, trailing spaces included.
        QCOMPARE(query.fieldByName(QStringLiteral("Journal")).asString(), QStringLiteral("Книги"));
        QCOMPARE(query.fieldByName(QStringLiteral("Body")).asString(),
                 QStringLiteral("Мцыри Лермонтов  "));

        // A long text shows the words around the match, marked where it was cut.
        QStringList words;
        for (int i = 1; i <= 40; ++i)
            words << QStringLiteral("слово%1").arg(i);
        // The 21st of 40 words becomes the match, so there are 20 words before it and 19 after it.
        // The text must be cut on both sides.
        words[20] = QStringLiteral("Вишнёвый");
        f.connection.execute(
            QStringLiteral("update hl_Books set Dop = '%1' where id = 3").arg(words.join(' ')));
        // The query object is reused; OpenSearch opens it again for the new text.
        home::OpenSearch(query, QStringLiteral("вишн"));
        const QString cut = query.fieldByName(QStringLiteral("Body")).asString();
        QVERIFY2(cut.startsWith(QStringLiteral("…")) && cut.endsWith(QStringLiteral("…")) &&
                     cut.contains(QStringLiteral("Вишнёвый")) && cut.size() < 200,
                 qPrintable(cut));
        home::OpenSearch(query, QStringLiteral("мцыр"));
        // Book 3 is the row that got the long Dop above. Its match is at the start, so the Body is
        // cut only at the end.
        QVERIFY2(query.fieldByName(QStringLiteral("Body")).asString().startsWith("Мцыри Лермонтов"),
                 qPrintable(query.fieldByName(QStringLiteral("Body")).asString()));
        QVERIFY(query.fieldByName(QStringLiteral("Body")).asString().endsWith(QStringLiteral("…")));
    }

    // Each statement is checked through the index right away. Insert, rename, soft delete (Del =
    // -1), undelete and hard delete each bring the hits up to date, and a person inserted as
    // deleted is never indexed.
    void triggersKeepTheIndexCurrent()
    {
        hometest::Fixture f;
        QVERIFY(home::BuildSearchIndex(f.connection));
        f.connection.execute(QStringLiteral(
            "insert into hl_Books (id, Name, Autor) values (9, 'Обломов', 'Гончаров')"));
        QCOMPARE(hits(f.connection, QStringLiteral("обломов")), QStringList{"2533:9"});
        f.connection.execute(QStringLiteral("update hl_Books set Name = 'Обрыв' where id = 9"));
        QCOMPARE(hits(f.connection, QStringLiteral("обломов")), QStringList{});
        QCOMPARE(hits(f.connection, QStringLiteral("обрыв")), QStringList{"2533:9"});
        f.connection.execute(QStringLiteral("update hl_Books set Del = -1 where id = 9"));
        QCOMPARE(hits(f.connection, QStringLiteral("гончаров")), QStringList{});
        f.connection.execute(QStringLiteral("update hl_Books set Del = 0 where id = 9"));
        QCOMPARE(hits(f.connection, QStringLiteral("гончаров")), QStringList{"2533:9"});
        f.connection.execute(QStringLiteral("delete from hl_Books where id = 9"));
        QCOMPARE(hits(f.connection, QStringLiteral("гончаров")), QStringList{});
        f.connection.execute(
            QStringLiteral("insert into hl_People (FIO, Del) values ('Скрытов', -1)"));
        QCOMPARE(hits(f.connection, QStringLiteral("скрытов")), QStringList{});
    }

    // What the user types is words only, bound as a parameter: quotes, comment signs and the
    // index's operators neither break the search nor change what it looks for.
    void typedOperatorsAndQuotesAreWords_data()
    {
        // Book 7 holds a quote, a colon, parentheses and the words NEAR and OR, so operator words
        // and signs can each be found as plain text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote in a word") << "o'brien" << QStringList{"2533:7"};
        QTest::newRow("operators") << "\"NEAR\" OR*" << QStringList{"2533:7"};
        QTest::newRow("prefix sign and parentheses") << "(ne* ^" << QStringList{"2533:7"};
        // Bound as a parameter, the statement is only words that no row holds. The count of books
        // afterwards shows the table is still there.
        QTest::newRow("statement in the box") << "'; drop table hl_Books; --" << QStringList{};
        // The signs split the text into words, and every word must match; x appears nowhere, so
        // there are no hits.
        QTest::newRow("tsquery signs") << "o:* & !x | <-> brien" << QStringList{};
        // The comment signs are dropped, so the search is for brien alone.
        QTest::newRow("comment signs") << "brien /* -- */" << QStringList{"2533:7"};
    }
    void typedOperatorsAndQuotesAreWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        hometest::Fixture f;
        f.connection.execute(QStringLiteral(
            "insert into hl_Books (id, Name, Autor) values (7, 'O''Brien: (NEAR) OR', '-')"));
        QVERIFY(home::BuildSearchIndex(f.connection));
        QCOMPARE(hits(f.connection, text), found);
        // Three fixture books plus book 7: no typed text changed the table.
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Books")).toInt(), 4);
    }

    // Words as the file's index reads them: Latin accents do not count, Cyrillic letters keep
    // theirs (ё is not е), anything but letters and digits parts words, an underscore too.
    void wordsAreReadAlike_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("accent typed, none stored") << "CAFÉ" << QStringList{"2533:11"};
        QTest::newRow("accent stored, none typed") << "dvorak" << QStringList{"2533:12"};
        QTest::newRow("yo is its own letter") << "елк" << QStringList{};
        QTest::newRow("yo in capitals") << "ЁЛК" << QStringList{"2533:13"};
        // и typed for й finds nothing, since Cyrillic letters are not folded.
        QTest::newRow("short i kept") << "толстои" << QStringList{};
        // Terms match only from the start of a word.
        QTest::newRow("inside a word is no prefix") << "олстой" << QStringList{};
        QTest::newRow("mail parted") << "example" << QStringList{"2506:2"};
        // The dot in 3.5 splits the number into words, so 5 is a word of its own.
        QTest::newRow("number parted") << "5" << QStringList{"2533:14"};
        QTest::newRow("hyphen parts") << "петербу" << QStringList{"2533:14"};
        // abc_def is split into abc and def, and the typed text splits alike into abc and de; de
        // is a prefix of def.
        QTest::newRow("underscore parts") << "abc_de" << QStringList{"2533:14"};
        // ёлка matches book 13, but кафе in Cyrillic is not the Latin Cafe, so the rows fail the
        // rule that every word must match.
        QTest::newRow("every word required") << "ёлка кафе" << QStringList{};
    }
    void wordsAreReadAlike()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        hometest::Fixture f;
        f.connection.execute(
            QStringLiteral("insert into hl_Books (id, Name, Autor) values (11, 'Cafe', 'Толстой'),"
                           "(12, 'Славянские танцы', 'Dvořák'), (13, 'Ёлка', NULL),"
                           "(14, 'Санкт-Петербург 3.5', 'abc_def');"
                           "update hl_People set Adress = 'Тверь, p@example.org' where id = 2"));
        QVERIFY(home::BuildSearchIndex(f.connection));
        QCOMPARE(hits(f.connection, text), found);
    }

    void cancelledBuildKeepsNothing()
    {
        LUMBREL_FILE_ONLY("the server's search has no index of its own to build");
        hometest::Fixture f;
        QList<qint64> seen;
        // A progress callback that returns false cancels the build. The first call's total is kept
        // at index 1 of seen.
        const bool built = home::BuildSearchIndex(f.connection, [&](qint64 done, qint64 total) {
            seen << done << total;
            return false;
        });
        QVERIFY(!built);
        QVERIFY(!home::HasSearchIndex(f.connection));
        // The first call's total counts every row to be indexed.
        QCOMPARE(seen.value(1), 5); // three books and two people
        // Triggers were not left behind either: writing still works without the index.
        f.connection.execute(QStringLiteral("insert into hl_Books (Name) values ('Новая')"));
    }

    void windowShowsHitsAndOpensTheFirstOnEnter()
    {
        hometest::Fixture f;
        TFormCatalogueSearch window(&f.connection);
        QList<QPair<qint32, qint64>> opened;
        // OpenRow is called with the kind and id of the row that is opened; here it only records
        // them.
        window.OpenRow = [&](qint32 kind, qint64 id) { opened.append({kind, id}); };
        QVERIFY(window.EnsureIndex());
        window.show();
        window.SearchBox()->setText(QStringLiteral("ПУШКИН"));
        window.Search();
        widgets::DatasetModel *dataset = window.Grid()->dataset();
        // Two rows hold the word in the fixture. The grid groups them under the Journal column.
        QCOMPARE(dataset->rowCount(), 2);
        QCOMPARE(window.Grid()->groupColumns(),
                 QList<int>{dataset->columnOfField(QStringLiteral("Journal"))});
        QTest::keyClick(window.SearchBox(), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].first, KindBooks);
        // Both hits are books, and either may come first, so the test accepts either id.
        QVERIFY(opened[0].second == 1 || opened[0].second == 2);

        // Text with no word clears the grid and gives no message.
        window.SearchBox()->setText(QStringLiteral("  "));
        window.Search();
        QCOMPARE(dataset->rowCount(), 0);
        QVERIFY(f.messages.texts().isEmpty());
    }

    void hitOpensInItsJournal()
    {
        hometest::Fixture f;
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        RegisterDictionaryBrowsers();
        RegisterHomeJournals();
        TdmHome module;
        {
            TFormMain window;
            window.show();
            // The audio page is made current first, so opening a book must switch to the books
            // page.
            window.pcMain->setCurrentIndex(1); // the audio journal
            // The menu action builds the index before the search window is shown.
            window.findChild<QAction *>(QStringLiteral("actCatalogueSearch"))->trigger();
            auto *search = window.findChild<TFormCatalogueSearch *>();
            QVERIFY(search);
            QVERIFY(home::HasSearchIndex(f.connection));
            search->SearchBox()->setText(QStringLiteral("лермонт"));
            QTest::keyClick(search->SearchBox(), Qt::Key_Return);
            auto *books =
                qobject_cast<TFormBooks *>(TFormMainTemplate::pageForm(window.activePage()));
            QVERIFY(books);
            // Return opens the first hit, book 3, in the books journal with book 3 as its current
            // row.
            QCOMPARE(books->Grid()->currentId(), 3);

            // A person opens in the people window, on that person.
            qint64 shown = -1;
            // The people window opens modally. The handler reads its current person and rejects it
            // so that the test goes on; the handler is cleared right after.
            setDialogHandler([&shown](QDialog &dialog) {
                if (auto *people = qobject_cast<TFormBrowser *>(&dialog))
                    shown = people->CurrentId();
                return int(QDialog::Rejected);
            });
            search->SearchBox()->setText(QStringLiteral("тверь"));
            QTest::keyClick(search->SearchBox(), Qt::Key_Return);
            setDialogHandler({});
            QCOMPARE(shown, 2);
        }
        hometest::unregisterMainWindowForms();
    }
};
// Registers the class with the project's test runner; the moc file included below supplies the
// class's meta-object code.
LUMBREL_TEST(TestCatalogueSearch)
#include "tst_catalogue_search.moc"
