/*
 * Checks that TextRanks, given UTF-8 byte strings one at a time, numbers each distinct byte string
 * in order of first appearance and ranks them in the order a QString sort would give. Each test
 * turns QStrings into UTF-8 and feeds the bytes to add. It then compares ranks() with
 * referenceRanks, which sorts the same QStrings directly. The last test checks that add answers -1
 * for byte sequences it refuses.
 */
#include "TestRunner.h"
#include "widgets/TextRanks.h"

#include <QtTest>
#include <algorithm>
#include <numeric>

using namespace widgets;

namespace {

// The order the grid always had: case-folded QStrings first, then the exact QStrings.
std::vector<qint32> referenceRanks(const QStringList &texts)
{
    // Sorts indexes 0..n-1 instead of the strings, so each text keeps its position and its rank
    // can be written back to that position.
    std::vector<qint32> order(size_t(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
        // Case-folded comparison comes first; texts that fold equal fall back to QString
        // operator<, which compares UTF-16 code units, so "A" (0x41) ranks before "a" (0x61).
        const int c = QString::compare(texts[a].toCaseFolded(), texts[b].toCaseFolded());
        return c != 0 ? c < 0 : texts[a] < texts[b];
    });
    // Inverts the sorted permutation into 1-based ranks: for {"b", "A"} the order is {1, 0}, so
    // rank becomes {2, 1}.
    std::vector<qint32> rank(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        rank[size_t(order[i])] = qint32(i) + 1;
    return rank;
}

} // namespace

class TestTextRanks : public QObject {
    Q_OBJECT
private slots:
    void ranksAsQStringOrders_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("ascii case") << QStringList{"b", "B", "a", "A", "ab", "Ab", "", "_"};
        // Two-byte Cyrillic letters, including ё/Ё, which sit apart from the other letters in code
        // point order.
        QTest::newRow("cyrillic") << QStringList{"ёж",     "Ёж",  "еж",  "Яблоко",
                                                 "яблоко", "Абв", "абв", "Жук"};
        QTest::newRow("long shared prefix") << QStringList{
            "Книга номер 10", "книга номер 9",        "Книга номер 100", "Книга номер 1",
            "КНИГА НОМЕР 1",  "Книга номер 12345678", "Книга номер 123", "Книга номер 1234567"};
        QTest::newRow("shared prefix ends inside a character")
            << QStringList{"xЖa", "xЗb", "xИ", "xЖ", "xж"};
        QTest::newRow("special folds")
            << QStringList{"straße", "STRASSE", "strasse", "K",      "\u212A", "k",      "\u0130",
                           "i",      "I",       "\u03C3",  "\u03C2", "\u03A3", "\uFB00", "ff"};
        QTest::newRow("above U+0800")
            << QStringList{"\u4E2D", "\uE000", "\uFF21", "\uFF41", "\u1E9E", "a\u0301", "\u00E1"};
        // Shared prefixes longer than 8 bytes and trailing zero characters, so equal runs must be
        // carried across several steps and length alone must settle "abcdefgh" against the same
        // text followed by zeros.
        QTest::newRow("ties over several 8-byte steps")
            << QStringList{"abcdefghijklmnopqrstu",
                           QStringLiteral("abcdefghijklmnopqrstu") + QChar(0),
                           "abcdefghijklmnopqrstU",
                           "ABCDEFGHIJKLMNOPQRSTU",
                           "zyxwvutsrqponmlkjihB",
                           "zyxwvutsrqponmlkjiha",
                           "abcdefgh",
                           QStringLiteral("abcdefgh") + QString(9, QChar(0)) + "a",
                           QStringLiteral("abcdefgh") + QString(9, QChar(0)),
                           "abcdefghijklmnopqrstuvwxyzабвгдеёжзий",
                           "abcdefghijklmnopqrstuvwxyzабвгдеёжзиЙ",
                           "b"};
        // Characters whose case folding changes their UTF-8 length come first, so the bytes after
        // them line up at different offsets in the folded and raw forms.
        QTest::newRow("ties after characters that fold to fewer or more bytes")
            << QStringList{"\u212Aabcdefghijklmnop", "kabcdefghijklmnop",      "Kabcdefghijklmnoq",
                           "\u212Aabcdefghijklmnoa", "\u0130abcdefghijklmnop", "iabcdefghijklmnop",
                           "\u00DFabcdefghijklmnop", "ssabcdefghijklmnoZ"};
        // A lone zero character is one zero byte in UTF-8 and differs from the empty string, so
        // the length passed to add must count it.
        QTest::newRow("zero bytes")
            << QStringList{QString(QChar(0)), QStringLiteral("a"), QString(QChar(0)) + "a", ""};
    }
    void ranksAsQStringOrders()
    {
        QFETCH(QStringList, texts);
        std::vector<QByteArray> bytes;
        TextRanks ranks;
        for (const QString &text : texts) {
            bytes.push_back(text.toUtf8());
            // Every text in a row is distinct, so add must hand out 0, 1, 2, … in order of
            // arrival.
            QCOMPARE(ranks.add(bytes.back().constData(), int(bytes.back().size())),
                     qint32(bytes.size()) - 1);
        }
        QCOMPARE(ranks.ranks(), referenceRanks(texts));
    }

    void manyMixedTexts()
    {
        // Mixes ASCII, Cyrillic and characters with unusual folds, so the generated texts hit the
        // same cases as the data rows.
        const QString alphabet = QStringLiteral("aAbBzZ09 жЖёЁяЯßK\u212A\u4E2D\uE000");
        quint32 seed = 7;
        // A linear congruential generator with the fixed seed 7 wraps modulo 2^32 and gives the
        // same 3000 texts on every run.
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        QStringList texts;
        std::vector<QByteArray> bytes;
        TextRanks ranks;
        while (texts.size() < 3000) {
            // The prefix is 24 bytes of UTF-8, so texts can only differ after three full 8-byte
            // steps.
            QString text = QStringLiteral("Общее начало ");
            // Appends 0 to 5 characters, so repeats are frequent.
            for (quint32 n = next() % 6; n > 0; --n)
                text += alphabet.at(int(next() % quint32(alphabet.size())));
            const QByteArray utf8 = text.toUtf8();
            const qint32 distinct = ranks.add(utf8.constData(), int(utf8.size()));
            // A new text gets a number equal to texts.size(). Skipping repeats keeps the list
            // index equal to the distinct number, which referenceRanks relies on.
            if (distinct < qint32(texts.size()))
                continue; // seen before
            texts << text;
            bytes.push_back(utf8);
        }
        QCOMPARE(ranks.ranks(), referenceRanks(texts));
    }

    void equalBytesShareADistinctNumber()
    {
        const QByteArray a("Книга"), b("Книга"), c("книга");
        TextRanks ranks;
        // Equality goes by bytes, not by address. b has its own storage but the same bytes as a,
        // so it gets 0. c differs only in case and gets a new number.
        QCOMPARE(ranks.add(a.constData(), int(a.size())), 0);
        QCOMPARE(ranks.add(c.constData(), int(c.size())), 1);
        QCOMPARE(ranks.add(b.constData(), int(b.size())), 0);
        QCOMPARE(ranks.add(a.constData(), int(a.size())), 0); // again, at the same address
        // "К" is 2 bytes in UTF-8, so this is a new, shorter text at a's address and gets the next
        // number, 2.
        QCOMPARE(ranks.add(a.constData(), 2), 2);             // "К" at the same address
        QCOMPARE(ranks.add(a.constData(), int(a.size())), 0);
    }

    void refusesWhatQStringWouldOrderOtherwise_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Invalid UTF-8 (stray, cut and overlong sequences, an encoded surrogate), plus valid
        // UTF-8 beyond the Basic Multilingual Plane and a noncharacter. add must answer each with
        // -1.
        QTest::newRow("stray continuation") << QByteArray("a\x80");
        QTest::newRow("cut sequence") << QByteArray("a\xD0");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("above the BMP") << QStringLiteral("a\U0001F600").toUtf8();
        QTest::newRow("noncharacter") << QByteArray("\xEF\xBF\xBF");
    }
    void refusesWhatQStringWouldOrderOtherwise()
    {
        QFETCH(QByteArray, bytes);
        TextRanks ranks;
        // A valid text goes in first, so the refusal is checked on a TextRanks that already holds
        // data.
        QCOMPARE(ranks.add("fine", 4), 0);
        QCOMPARE(ranks.add(bytes.constData(), int(bytes.size())), -1);
    }
};

LUMBREL_TEST(TestTextRanks)
#include "tst_textranks.moc"
