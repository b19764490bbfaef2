#include "TextRanks.h"

#include <QHashFunctions>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace widgets {

namespace {

constexpr char16_t kSpecial = 0xFFFF; // folds to more than one unit: QString decides

// The case folding of every BMP character as QString::toCaseFolded gives it, built once.
struct FoldTable {
    char16_t unit[0x10000];
    FoldTable()
    {
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000) {
                unit[c] = kSpecial;
                continue;
            }
            const QString folded = QString(QChar(char16_t(c))).toCaseFolded();
            unit[c] = folded.size() == 1 ? folded.at(0).unicode() : kSpecial;
        }
    }
};

const FoldTable &foldTable()
{
    static const FoldTable table;
    return table;
}

// The UTF-8 bytes of one UTF-16 unit of the Basic Multilingual Plane; false for a surrogate.
template <typename Out> bool emitUtf8(char16_t u, Out &out)
{
    if (u >= 0xD800 && u < 0xE000)
        return false;
    if (u < 0x80) {
        out(char(u));
    } else if (u < 0x800) {
        out(char(0xC0 | (u >> 6)));
        out(char(0x80 | (u & 0x3F)));
    } else {
        out(char(0xE0 | (u >> 12)));
        out(char(0x80 | ((u >> 6) & 0x3F)));
        out(char(0x80 | (u & 0x3F)));
    }
    return true;
}

// Decodes strict UTF-8 and hands the case-folded text to out byte by byte, until out
// returns false, and the count of bytes read to boundary after each character; false when
// the text is refused.
template <typename Out, typename Boundary>
bool foldUtf8(const char *data, int size, Out &&out, Boundary &&boundary)
{
    const char16_t *unit = foldTable().unit;
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    bool more = true;
    auto put = [&](char byte) { more = more && out(byte); };
    for (int i = 0; i < size && more;) {
        char32_t c = s[i];
        if (c < 0x80) {
            put(char(unit[c]));
            boundary(++i);
            continue;
        }
        if (c >= 0xC2 && c < 0xE0 && i + 1 < size && (s[i + 1] & 0xC0) == 0x80) {
            c = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            i += 2;
        } else if (c >= 0xE0 && c < 0xF0 && i + 2 < size && (s[i + 1] & 0xC0) == 0x80 &&
                   (s[i + 2] & 0xC0) == 0x80) {
            c = ((c & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            i += 3;
            if (c < 0x800 || (c >= 0xD800 && c < 0xE000) || (c >= 0xFDD0 && c <= 0xFDEF) ||
                c >= 0xFFFE)
                return false;
        } else {
            return false;
        }
        const char16_t folded = unit[c];
        if (folded != kSpecial) {
            emitUtf8(folded, put);
            boundary(i);
            continue;
        }
        for (const QChar u : QString(QChar(char16_t(c))).toCaseFolded())
            if (!emitUtf8(u.unicode(), put))
                return false;
        boundary(i);
    }
    return true;
}

template <typename Out> bool foldUtf8(const char *data, int size, Out &&out)
{
    return foldUtf8(data, size, out, [](int) {});
}

int compareBytes(const char *a, qint32 na, const char *b, qint32 nb)
{
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    return c != 0 ? c < 0 ? -1 : 1 : (na < nb ? -1 : na > nb ? 1 : 0);
}

} // namespace

TextRanks::~TextRanks()
{
    std::free(m_slots);
}

void TextRanks::reserve(size_t texts)
{
    m_texts.reserve(texts);
    if (m_texts.empty() && texts * 2 > m_slotCount)
        makeSlots(texts * 2);
}

// The table comes from calloc: its pages are zero before they are touched, so a large table
// for a column of few distinct values stays mostly unallocated.
void TextRanks::makeSlots(size_t wanted)
{
    size_t count = 1024;
    while (count < wanted)
        count *= 2;
    auto *table = static_cast<qint32 *>(std::calloc(count, sizeof(qint32)));
    if (!table)
        throw std::bad_alloc();
    const size_t mask = count - 1;
    for (size_t i = 0; i < m_texts.size(); ++i) {
        size_t slot = m_texts[i].hash & mask;
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = qint32(i) + 1;
    }
    std::free(m_slots);
    m_slots = table;
    m_slotCount = count;
}

qint32 TextRanks::add(const char *data, int size)
{
    Seen &seen = m_seen[(quintptr(data) * 0x9E3779B97F4A7C15ULL) >> (64 - kSeenBits)];
    if (seen.data == data && seen.size == size && data)
        return seen.distinct;
    const qint32 distinct = addNew(data, size);
    if (distinct >= 0)
        seen = {data, qint32(size), distinct};
    return distinct;
}

qint32 TextRanks::addNew(const char *data, int size)
{
    const quint32 hash = quint32(qHashBits(data, size_t(size))) & 0x7FFFFFFF;
    if ((m_texts.size() + 1) * 2 > m_slotCount)
        makeSlots((m_texts.size() + 1) * 2);
    const size_t mask = m_slotCount - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const qint32 found = m_slots[slot];
        if (found == 0) {
            // Whether every character folds to as many bytes as it has, so that a folded
            // offset is an offset into the text too.
            qint32 folded = 0;
            bool sameLength = true;
            if (!foldUtf8(
                    data, size,
                    [&folded](char) {
                        ++folded;
                        return true;
                    },
                    [&](int read) { sameLength = sameLength && read == folded; }))
                return -1;
            m_texts.push_back({data, qint32(size), hash, sameLength});
            m_slots[slot] = qint32(m_texts.size());
            return qint32(m_texts.size()) - 1;
        }
        const Text &text = m_texts[size_t(found - 1)];
        if (text.hash == hash && text.size == size &&
            std::memcmp(text.data, data, size_t(size)) == 0)
            return found - 1;
    }
}

// The 8 folded bytes from the given offset, zero beyond the end, as one big-endian number;
// longer tells whether the folded text goes on after them.
quint64 TextRanks::foldedKey(qint32 text, qint32 from, bool &longer) const
{
    const Text &t = m_texts[size_t(text)];
    quint64 key = 0;
    qint32 at = 0;
    longer = false;
    // Folding may start at the character that holds the offset when offsets agree.
    if (t.sameLength) {
        if (from >= t.size)
            return 0;
        at = from;
        while (at > 0 && (quint8(t.data[at]) & 0xC0) == 0x80)
            --at;
    }
    foldUtf8(t.data + at, t.size - at, [&](char byte) {
        if (at >= from + 8) {
            longer = true;
            return false;
        }
        if (at >= from)
            key |= quint64(quint8(byte)) << (8 * (7 - (at - from)));
        ++at;
        return true;
    });
    return key;
}

qint32 TextRanks::foldedSize(qint32 text) const
{
    if (m_texts[size_t(text)].sameLength)
        return m_texts[size_t(text)].size;
    qint32 size = 0;
    foldUtf8(m_texts[size_t(text)].data, m_texts[size_t(text)].size, [&size](char) {
        ++size;
        return true;
    });
    return size;
}

std::vector<qint32> TextRanks::ranks()
{
    std::free(std::exchange(m_slots, nullptr));
    m_slotCount = 0;
    // The prefix every folded text shares says nothing about the order: skip it.
    std::string first;
    if (!m_texts.empty())
        foldUtf8(m_texts[0].data, m_texts[0].size, [&first](char byte) {
            first.push_back(byte);
            return true;
        });
    qint32 shared = qint32(first.size());
    for (size_t i = 1; i < m_texts.size() && shared > 0; ++i) {
        qint32 k = 0;
        foldUtf8(m_texts[i].data, m_texts[i].size, [&](char byte) {
            if (k >= shared || first[size_t(k)] != byte)
                return false;
            ++k;
            return true;
        });
        shared = k;
    }
    // Folded texts sort bytewise (a shared prefix that ends inside a character still compares
    // right), 8 bytes at a time: texts whose bytes so far tie are sorted again on their next
    // 8 bytes only, so a long common start is never compared twice. The folded bytes are made
    // again from the stored text whenever needed rather than kept. Texts that fold alike sort
    // by their exact bytes.
    struct Entry {
        quint64 key;
        qint32 text;
        bool longer; // the folded text goes on after the bytes of the key
    };
    std::vector<Entry> order(m_texts.size());
    for (size_t i = 0; i < m_texts.size(); ++i) {
        order[i].text = qint32(i);
        order[i].key = foldedKey(qint32(i), shared, order[i].longer);
    }
    auto byKey = [](const Entry &a, const Entry &b) { return a.key < b.key; };
    std::sort(order.begin(), order.end(), byKey);
    struct Run {
        size_t begin, end;
        qint32 offset; // of the 8 bytes the run's entries were sorted by
    };
    std::vector<Run> runs{{0, order.size(), shared}};
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        for (size_t b = run.begin; b < run.end;) {
            size_t e = b + 1;
            bool longer = order[b].longer;
            for (; e < run.end && order[e].key == order[b].key; ++e)
                longer = longer || order[e].longer;
            if (e - b > 1 && longer) {
                const qint32 next = run.offset + 8;
                for (size_t i = b; i < e; ++i)
                    order[i].key = foldedKey(order[i].text, next, order[i].longer);
                std::sort(order.begin() + qptrdiff(b), order.begin() + qptrdiff(e), byKey);
                runs.push_back({b, e, next});
            } else if (e - b > 1) {
                // Equal folded texts (or equal but for trailing zero bytes: shorter first).
                std::vector<std::pair<qint32, qint32>> sized; // folded size, text
                for (size_t i = b; i < e; ++i)
                    sized.push_back({foldedSize(order[i].text), order[i].text});
                std::sort(sized.begin(), sized.end(), [&](const auto &x, const auto &y) {
                    if (x.first != y.first)
                        return x.first < y.first;
                    const Text &a = m_texts[size_t(x.second)];
                    const Text &c = m_texts[size_t(y.second)];
                    return compareBytes(a.data, a.size, c.data, c.size) < 0;
                });
                for (size_t i = b; i < e; ++i)
                    order[i].text = sized[i - b].second;
            }
            b = e;
        }
    }
    std::vector<Text>().swap(m_texts); // the order is all that is left to read
    std::vector<qint32> rankOf(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        rankOf[size_t(order[i].text)] = qint32(i) + 1;
    return rankOf;
}

} // namespace widgets
