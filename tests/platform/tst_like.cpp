/*
 * Checks the case-insensitive LIKE that db::registerJetFunctions installs on an SQLite connection.
 * Each test builds its own in-memory LikeDb, which prepares a one-row select with bound text,
 * pattern and an optional escape, and turns the outcome into 1, 0, -1 for Null, or the engine's
 * error text. The data rows cover ASCII, Cyrillic, Greek and characters of three and four UTF-8
 * bytes, along with the wildcards with and without an escape and Null operands. A sweep over every
 * code point below U+0800 compares the matcher with Qt's case folding, and a table scan checks
 * that one pattern counts correctly over many rows.
 */
#include "PgCluster.h"
#include "TestRunner.h"
#include "platform/db/SqliteFunctions.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

// An in-memory connection with our functions, evaluating "text like pattern [escape e]"
// with bound values: 1, 0, or -1 for Null; errors come back as their message.
class LikeDb {
public:
    // Each LikeDb opens its own private in-memory database, so no two tests share state. The
    // functions are registered right after opening, before eval or countMatches prepares any
    // statement.
    LikeDb()
    {
        sqlite3_open(":memory:", &m_db);
        db::registerJetFunctions(m_db);
    }
    // Every statement is finalized inside the method that made it, so none is left open when the
    // connection closes.
    ~LikeDb() { sqlite3_close(m_db); }

    // The ESCAPE form is chosen only when an escape is given. The default, an invalid QVariant,
    // means no ESCAPE clause. A text or pattern that is a null QVariant is bound as SQL Null
    // instead.
    QVariant eval(const QVariant &text, const QVariant &pattern, const QVariant &escape = {})
    {
        const char *sql = escape.isValid() ? "select ?1 like ?2 escape ?3" : "select ?1 like ?2";
        sqlite3_stmt *stmt = nullptr;
        // A length of -1 makes SQLite read the statement up to its terminating zero.
        sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        bind(stmt, 1, text);
        bind(stmt, 2, pattern);
        if (escape.isValid())
            bind(stmt, 3, escape);
        QVariant result;
        // A row means the LIKE ran, and a Null result maps to -1 so it stays apart from a 0
        // non-match. Any other outcome returns sqlite3_errmsg's text, which the two-character
        // escape row compares word for word.
        if (sqlite3_step(stmt) == SQLITE_ROW)
            result = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                         ? QVariant(-1)
                         : QVariant(sqlite3_column_int(stmt, 0));
        else
            result = QString::fromUtf8(sqlite3_errmsg(m_db));
        // The statement is finalized only after the result or the error message has been read from
        // it.
        sqlite3_finalize(stmt);
        return result;
    }

    // The same pattern against many rows of one statement, so the compiled pattern is reused.
    int countMatches(const QStringList &texts, const QString &pattern)
    {
        // The temp table exists only on this connection. It is emptied first, so the three calls
        // in compiledPatternServesEveryRow each count just their own list.
        sqlite3_exec(m_db, "create temp table if not exists s (t TEXT); delete from s;", nullptr,
                     nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(m_db, "insert into s values (?)", -1, &insert, nullptr);
        // One insert statement is reused for every row: reset makes it runnable again, and the
        // next bind replaces the value.
        for (const QString &t : texts) {
            bind(insert, 1, t);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_stmt *count = nullptr;
        // The pattern is bound once, and LIKE is then evaluated against every row of s within a
        // single statement.
        sqlite3_prepare_v2(m_db, "select count(*) from s where t like ?", -1, &count, nullptr);
        bind(count, 1, pattern);
        // count(*) without grouping yields one row, so column 0 is read directly after the step.
        sqlite3_step(count);
        const int n = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        return n;
    }

private:
    // A null QVariant, invalid ones included, binds SQL Null. Anything else goes through toString
    // and is bound as UTF-8 text. SQLITE_TRANSIENT makes SQLite copy the bytes, which matters
    // because utf8 is destroyed when bind returns.
    static void bind(sqlite3_stmt *stmt, int index, const QVariant &value)
    {
        if (value.isNull()) {
            sqlite3_bind_null(stmt, index);
            return;
        }
        const QByteArray utf8 = value.toString().toUtf8();
        sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }

    sqlite3 *m_db = nullptr;
};

// Builds a one-character QString from a code point. Above U+FFFF this gives a surrogate pair,
// which becomes four UTF-8 bytes when bound.
QString fromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

class TestLike : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test function of this class.
    void init() { LUMBREL_EMBEDDED_ONLY("the embedded engine's own LIKE function"); }

    // Each row gives text, pattern and the expected 1 or 0. The rows named by byte count put the
    // case pair into three- or four-byte UTF-8, and the rows marked "among cyrillic" mix Latin
    // letters into non-ASCII text.
    void matchesIgnoringCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("expected");
        QTest::newRow("ascii") << "ABC"
                               << "abc" << 1;
        QTest::newRow("cyrillic substring") << "Книга о войне"
                                            << "%КНИ%" << 1;
        // Ё is U+0401 and ё is U+0451, apart from the range where the rest of the Cyrillic case
        // pairs sit.
        QTest::newRow("yo") << "ЁЛКА"
                            << "ёлка" << 1;
        QTest::newRow("latin-1") << "ÉCOLE"
                                 << "école" << 1;
        QTest::newRow("greek final sigma") << "ΟΔΟΣ"
                                           << "%οδος" << 1;
        // U+212A KELVIN SIGN folds to ASCII k, so a three-byte character in the text must match a
        // one-byte letter in the pattern.
        QTest::newRow("kelvin sign, three bytes") << "\u212A"
                                                  << "k" << 1;
        QTest::newRow("fullwidth, three bytes") << "ＡＢ"
                                                << "ａｂ" << 1;
        // U+10400 and U+10428 are the upper and lower forms of one Deseret letter, four UTF-8
        // bytes each. The trailing x against X checks that matching carries on past them.
        QTest::newRow("deseret, four bytes") << "\U00010400x"
                                             << "\U00010428X" << 1;
        QTest::newRow("latin among cyrillic") << "Книга book"
                                              << "%BOOK%" << 1;
        QTest::newRow("latin absent") << "Книга bok"
                                      << "%book%" << 0;
        // U+017F LATIN SMALL LETTER LONG S folds to s, so "ſun" matches SUN.
        QTest::newRow("long s among cyrillic") << "дом \u017Fun"
                                               << "%SUN%" << 1;
        QTest::newRow("kelvin sign among cyrillic") << "дом \u212Aot"
                                                    << "%kot%" << 1;
        QTest::newRow("different letters") << "Книга"
                                           << "%кино%" << 0;
        // An underscore stands for one character, not one byte. Cyrillic о takes two bytes in
        // UTF-8, yet a single underscore matches it, and two underscores in the next row do not.
        QTest::newRow("one char is one letter") << "кот"
                                                << "К_Т" << 1;
        QTest::newRow("one char is not two") << "кот"
                                             << "к__т" << 0;
        QTest::newRow("many in the middle") << "Война и мир"
                                            << "в%МИР" << 1;
        // The trailing underscore needs one more character after мир, but the text ends there.
        QTest::newRow("general shape fails") << "Война и мир"
                                             << "в%мир_" << 0;
        // Without wildcards the whole text must match, so a text one letter longer fails.
        QTest::newRow("exact longer text") << "книг"
                                           << "КНИ" << 0;
        QTest::newRow("exact equal") << "кни"
                                     << "КНИ" << 1;
        QTest::newRow("prefix") << "Книжка"
                                << "кни%" << 1;
        QTest::newRow("prefix longer than text") << "Кн"
                                                 << "кни%" << 0;
        QTest::newRow("suffix") << "xabc"
                                << "%ABC" << 1;
        QTest::newRow("suffix longer than text") << "bc"
                                                 << "%abc" << 0;
        QTest::newRow("contains at the end") << "abcКНИ"
                                             << "%кни%" << 1;
        QTest::newRow("contains longer than text") << "кн"
                                                   << "%кни%" << 0;
        // An empty pattern matches only an empty text.
        QTest::newRow("empty pattern, empty text") << ""
                                                   << "" << 1;
        QTest::newRow("empty pattern, text") << "a"
                                             << "" << 0;
        QTest::newRow("percent matches empty") << ""
                                               << "%" << 1;
        // The text is 1000 Cyrillic а followed by Б, so the match comes after a long run, and the
        // pattern's б must match the upper-case Б.
        QTest::newRow("long text") << QString(1000, QChar(0x430)) + "Б"
                                   << "%б" << 1;
        QTest::newRow("long text, no match") << QString(1000, QChar(0x430)) << "%б%" << 0;
        QTest::newRow("cyrillic, lower pattern") << "Книга"
                                                 << "%кни%" << 1;
        QTest::newRow("cyrillic, upper prefix") << "книга"
                                                << "КНИ%" << 1;
        QTest::newRow("cyrillic mismatch") << "Книга"
                                           << "%ком%" << 0;
        QTest::newRow("underscore, upper text") << "Кот"
                                                << "к_т" << 1;
        QTest::newRow("ascii, wildcard inside") << "ABC"
                                                << "a%c" << 1;
    }
    // Each row gets a fresh LikeDb. eval returns an int QVariant, which is compared with the int
    // expected.
    void matchesIgnoringCase()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(int, expected);
        LikeDb db;
        QCOMPARE(db.eval(text, pattern), QVariant(expected));
    }

    // expected is a QVariant because a row expects either a number or the engine's error message.
    void escapeMakesWildcardsLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("escape");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("escaped percent") << "a%b"
                                         << "a\\%b"
                                         << "\\" << QVariant(1);
        QTest::newRow("escaped percent is not a wildcard") << "axb"
                                                           << "a\\%b"
                                                           << "\\" << QVariant(0);
        QTest::newRow("escaped percent at the end") << "100%"
                                                    << "100!%"
                                                    << "!" << QVariant(1);
        QTest::newRow("escaped percent at the end, no match") << "1000"
                                                              << "100!%"
                                                              << "!" << QVariant(0);
        QTest::newRow("escaped underscore") << "100_"
                                            << "%!_"
                                            << "!" << QVariant(1);
        QTest::newRow("escaped underscore, no match") << "1000"
                                                      << "%!_"
                                                      << "!" << QVariant(0);
        // The escape here is Cyrillic ж, which is two UTF-8 bytes. "ж%" stands for a literal
        // percent between two wildcards, so "50% скидка" matches.
        QTest::newRow("cyrillic escape") << "50% скидка"
                                         << "%ж%%"
                                         << "ж" << QVariant(1);
        // A two-character escape makes the step fail, so eval returns SQLite's message instead of
        // a number.
        QTest::newRow("two-character escape")
            << "a"
            << "a"
            << "ab" << QVariant(QStringLiteral("ESCAPE expression must be a single character"));
    }
    void escapeMakesWildcardsLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, escape);
        QFETCH(QVariant, expected);
        LikeDb db;
        const QVariant result = db.eval(text, pattern, escape);
        // Comparing as strings lets one column hold both kinds of result: 1 becomes "1" on both
        // sides.
        QCOMPARE(result.toString(), expected.toString());
    }

    // A Null text or a Null pattern gives Null (-1 from eval), even where the pattern % would
    // otherwise match any text.
    void nullGivesNull()
    {
        LikeDb db;
        QCOMPARE(db.eval(QVariant(), QStringLiteral("%")), QVariant(-1));
        QCOMPARE(db.eval(QStringLiteral("a"), QVariant()), QVariant(-1));
        QCOMPARE(db.eval(QVariant(), QStringLiteral("a")), QVariant(-1));
    }

    // Every character of one or two UTF-8 bytes goes through the quick table; it must agree
    // with the full folding.
    void quickTableAgreesWithFullFolding()
    {
        LikeDb db;
        for (char32_t c = 1; c < 0x800; ++c) {
            // % and _ are wildcards, so as a pattern they would pass whatever the folding is.
            if (c == U'%' || c == U'_')
                continue;
            // First, c must match its own simple case folding; for example, U+0401 Ё is matched
            // against U+0451 ё.
            const char32_t upper = QChar::toUpper(c);
            const char32_t folded = QChar::toCaseFolded(c);
            // The name labels a failure with its code point in at least four hex digits, for
            // example U+0401.
            const QString name = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'));
            if (db.eval(fromUcs4(c), fromUcs4(folded)) != QVariant(1))
                QFAIL(qPrintable(name));
            // Both cases of a letter whose cases fold alike (not the dotless i, for one).
            if (QChar::toCaseFolded(upper) == folded &&
                db.eval(fromUcs4(upper), fromUcs4(c)) != QVariant(1))
                QFAIL(qPrintable(name + QStringLiteral(" upper case")));
        }
    }

    // "%кни%" matches Книга and КНИЖКА but not Кино, which has кин, giving 2. "%BOOK" matches only
    // "the book", giving 1. "к%" matches Книга, КНИЖКА and Кино, giving 3.
    void compiledPatternServesEveryRow()
    {
        LikeDb db;
        const QStringList names{QStringLiteral("Книга"), QStringLiteral("КНИЖКА"),
                                QStringLiteral("учебник"), QStringLiteral("Кино"),
                                QStringLiteral("the book")};
        QCOMPARE(db.countMatches(names, QStringLiteral("%кни%")), 2);
        QCOMPARE(db.countMatches(names, QStringLiteral("%BOOK")), 1);
        QCOMPARE(db.countMatches(names, QStringLiteral("к%")), 3);
    }
};

LUMBREL_TEST(TestLike)
#include "tst_like.moc"
