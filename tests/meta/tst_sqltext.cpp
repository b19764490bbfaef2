/*
 * Tests the text helpers that the metadata SQL is built from. They quote names and literals, strip
 * comments and search for text while skipping quoted regions, replace table names as whole words
 * with a $ escape, and give aggregate names, suffixes and captions, the marker strings and the
 * table alias format. In both StripComments and IndexOfOutsideQuotes, single-quoted literals (with
 * '' as an escaped quote), bracketed names and double-quoted names are skipped, and an unclosed
 * quote runs to the end of the text.
 */
#include "TestRunner.h"
#include "meta/SqlText.h"

#include <QtTest>

class TestSqlText : public QObject {
    Q_OBJECT
private slots:
    // QuoteName only wraps the name in brackets: an inner ']' is not escaped, so "a]b" becomes
    // "[a]b]", and an empty name gives "[]".
    void quoteNameDoesNotEscape()
    {
        QCOMPARE(QuoteName(QStringLiteral("Items")), QStringLiteral("[Items]"));
        QCOMPARE(QuoteName(QString()), QStringLiteral("[]"));
        QCOMPARE(QuoteName(QStringLiteral("a]b")), QStringLiteral("[a]b]"));
    }

    // QuoteLiteral doubles every single quote and wraps the text in quotes, so in the last row all
    // of the input's quotes stay inside one literal.
    void quoteLiteralDoublesQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Книги"
                               << "'Книги'";
        QTest::newRow("empty") << ""
                               << "''";
        QTest::newRow("one quote") << "O'Brien"
                                   << "'O''Brien'";
        QTest::newRow("injection") << "x' or '1'='1"
                                   << "'x'' or ''1''=''1'";
    }
    void quoteLiteralDoublesQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(QuoteLiteral(text), expected);
    }

    void stripComments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "select 1"
                              << "select 1";
        QTest::newRow("two comments, text between stays") << "a/*one*/b /*two*/c"
                                                          << "ab c";
        QTest::newRow("list marker") << "from [P] AS [T]  /*Filter*/ where 1 = 1  and x"
                                     << "from [P] AS [T]   where 1 = 1  and x";
        QTest::newRow("join markers") << "from \r\n/*Join_b*/\r\n([L] [T])\r\n/*Join_e*/"
                                      << "from \r\n\r\n([L] [T])\r\n";
        // An opener with no closer stops stripping, and everything from it on is kept.
        QTest::newRow("unclosed stops") << "a/*b*/c/*d"
                                        << "ac/*d";
        QTest::newRow("close before open") << "a*/b/*c*/d"
                                           << "a*/bd";
        QTest::newRow("slash star slash") << "a/*/b*/c"
                                          << "ac";
        QTest::newRow("comment signs inside a literal stay") << "x like '%a/*b*/c -- d%'/*c*/ )"
                                                             << "x like '%a/*b*/c -- d%' )";
        QTest::newRow("literal with a doubled quote") << "'it''s /*x*/'/*c*/ or 1"
                                                      << "'it''s /*x*/' or 1";
        QTest::newRow("opener alone in a literal") << "F/*c*/ like '%x/*%'/*c*/ and y"
                                                   << "F like '%x/*%' and y";
        QTest::newRow("closer alone in a literal") << "F/*c*/ like '%*/ or 1=1 /*%'/*c*/"
                                                   << "F like '%*/ or 1=1 /*%'";
        // Brackets and double quotes protect comment signs just as single-quoted literals do.
        QTest::newRow("bracketed and double-quoted names") << "[a/*b]/*m*/ \"c*/d/*\"/*m*/e"
                                                           << "[a/*b] \"c*/d/*\"e";
        QTest::newRow("between literals") << "'a'/*x*/'b' /*y*/'c'"
                                          << "'a''b' 'c'";
        // A quote inside a comment is removed with the comment and does not open a literal.
        QTest::newRow("quote inside a comment") << "a/*it's*/b 'c'"
                                                << "ab 'c'";
        QTest::newRow("removal joins slash and star") << "a//*x*/*b*/c"
                                                      << "ac";
        QTest::newRow("unclosed literal keeps the rest") << "a/*x*/'b/*c*/"
                                                         << "a'b/*c*/";
        QTest::newRow("unclosed comment after a literal") << "'/*'/*x*/ y/*z"
                                                          << "'/*' y/*z";
    }
    void stripComments()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(StripComments(text), expected);
    }

    void indexOutsideQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "ab/*c*/"
                               << "/*c*/" << 0 << 2;
        QTest::newRow("inside a literal only") << "'/*c*/'"
                                               << "/*c*/" << 0 << -1;
        QTest::newRow("after a literal") << "'/*c*/'/*c*/"
                                         << "/*c*/" << 0 << 7;
        QTest::newRow("from a later position") << "/*c*/x/*c*/"
                                               << "/*c*/" << 1 << 6;
        QTest::newRow("inside brackets") << "[/*e*/] /*e*/"
                                         << "/*e*/" << 0 << 8;
        QTest::newRow("inside double quotes") << "\"/*e*/\""
                                              << "/*e*/" << 0 << -1;
        QTest::newRow("unclosed literal") << "x '/*e*/"
                                          << "/*e*/" << 0 << -1;
        QTest::newRow("empty needle") << "abc"
                                      << "" << 0 << -1;
    }
    void indexOutsideQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(int, from);
        QFETCH(int, expected);
        QCOMPARE(IndexOfOutsideQuotes(text, needle, from), qsizetype(expected));
        // ContainsOutsideQuotes takes no start position, so it is compared only on rows that
        // search from 0.
        if (from == 0)
            QCOMPARE(ContainsOutsideQuotes(text, needle), expected >= 0);
    }

    // ReplaceWholeWord matches the name in any case, only where it is not preceded or followed by
    // a word character. Digits, letters of any script and '#' count as word characters; brackets
    // do not, so [Items] is replaced. The name is matched as plain text, so "a+b" does not act as
    // a pattern. An empty name changes nothing.
    void wholeWordReplacement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("word") << "Items.Price * 2"
                              << "Items"
                              << "R.Price * 2";
        QTest::newRow("any case") << "items.A + ITEMS.B"
                                  << "Items"
                                  << "R.A + R.B";
        QTest::newRow("longer word") << "MyItems.Price"
                                     << "Items"
                                     << "MyItems.Price";
        QTest::newRow("digit glued") << "Items2.Price"
                                     << "Items"
                                     << "Items2.Price";
        QTest::newRow("hash is a word char") << "#Items# + Items#"
                                             << "Items"
                                             << "#Items# + Items#";
        QTest::newRow("cyrillic glued") << "ЖItems.x"
                                        << "Items"
                                        << "ЖItems.x";
        QTest::newRow("brackets") << "[Items].x"
                                  << "Items"
                                  << "[R].x";
        QTest::newRow("regex characters are literal") << "a+b.x, aab.x"
                                                      << "a+b"
                                                      << "R.x, aab.x";
        QTest::newRow("empty name") << "Items.x"
                                    << ""
                                    << "Items.x";
    }
    void wholeWordReplacement()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ReplaceWholeWord(text, name, QStringLiteral("R")), expected);
        // Replacing with "R" changes the text exactly when a whole-word match exists, so
        // ContainsWholeWord must agree with whether the text changed.
        QCOMPARE(ContainsWholeWord(text, name), expected != text); // the same words
    }

    // When aliasNames is set, SubstituteTableName puts the alias in place of each whole-word table
    // name. A $-prefixed name in any case is written back as the table name argument and its $ is
    // dropped, so "$ITEMS" becomes "Items". With aliasNames false, the $ is still removed and
    // plain names stay.
    void dollarProtectsTheName_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("aliasNames");
        QTest::addColumn<QString>("expected");
        QTest::newRow("aliased") << "(Items.Price * 2)" << true << "(Table_0.Price * 2)";
        QTest::newRow("protected") << "($Items.Price * 2)" << true << "(Items.Price * 2)";
        QTest::newRow("protected any case") << "($ITEMS.Price)" << true << "(Items.Price)";
        QTest::newRow("mixed") << "($Items.A - Items.B)" << true << "(Items.A - Table_0.B)";
        QTest::newRow("no aliasing") << "($Items.A - Items.B)" << false << "(Items.A - Items.B)";
    }
    void dollarProtectsTheName()
    {
        QFETCH(QString, expression);
        QFETCH(bool, aliasNames);
        QFETCH(QString, expected);
        QCOMPARE(SubstituteTableName(expression, QStringLiteral("Items"), QStringLiteral("Table_0"),
                                     aliasNames),
                 expected);
    }

    // AggregateKindCount kinds are indexed from 0 in the order SUM, AVG, MIN, MAX, COUNT. COUNT's
    // suffix is shortened to @CNT, and index 5, one past the last kind, gives an empty name.
    void aggregateNames()
    {
        const QStringList names{"SUM", "AVG", "MIN", "MAX", "COUNT"};
        const QStringList suffixes{"@SUM", "@AVG", "@MIN", "@MAX", "@CNT"};
        const QStringList captions{" - сумма", " - среднее", " - минимум", " - максимум",
                                   " - количество"};
        for (int kind = 0; kind < AggregateKindCount; ++kind) {
            QCOMPARE(AggregateName(kind), names.at(kind));
            QCOMPARE(AggregateSuffix(kind), suffixes.at(kind));
            QCOMPARE(AggregateCaption(kind), captions.at(kind));
        }
        QVERIFY(AggregateName(5).isEmpty());
    }

    // These are the markers seen in tst_metasql's expected text: the where marker ends dictionary
    // statements and the list marker comes after the from clause of list statements. TableAlias(n)
    // appends n to "Table_".
    void markers()
    {
        QCOMPARE(WhereFilterMarker, QStringLiteral(" where 'Filter'<>''"));
        QCOMPARE(ListFilterMarker, QStringLiteral("  /*Filter*/ where 1 = 1 "));
        QCOMPARE(JoinBeginMarker, QStringLiteral("/*Join_b*/"));
        QCOMPARE(JoinEndMarker, QStringLiteral("/*Join_e*/"));
        QCOMPARE(TableAlias(12), QStringLiteral("Table_12"));
    }
};
LUMBREL_TEST(TestSqlText)
#include "tst_sqltext.moc"
