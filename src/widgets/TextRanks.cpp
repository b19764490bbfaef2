#include "TextRanks.h"

#include <QHashFunctions>
#include <QString>
#include <algorithm>
#include <cstring>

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

bool appendUtf8(std::string &out, char16_t u)
{
    if (u >= 0xD800 && u < 0xE000)
        return false;
    if (u < 0x80) {
        out.push_back(char(u));
    } else if (u < 0x800) {
        out.push_back(char(0xC0 | (u >> 6)));
        out.push_back(char(0x80 | (u & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (u >> 12)));
        out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(char(0x80 | (u & 0x3F)));
    }
    return true;
}

quint64 prefixAt(const char *data, qint32 size, qint32 from)
{
    quint64 prefix = 0;
    for (qint32 i = 0; i < 8; ++i) {
        prefix <<= 8;
        if (from + i < size)
            prefix |= quint8(data[from + i]);
    }
    return prefix;
}

int compareBytes(const char *a, qint32 na, const char *b, qint32 nb)
{
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    return c != 0 ? c : (na < nb ? -1 : na > nb ? 1 : 0);
}

} // namespace

qint32 TextRanks::add(const char *data, int size)
{
    const quint32 hash = quint32(qHashBits(data, size_t(size)));
    if ((m_texts.size() + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const qint32 found = m_slots[slot];
        if (found == 0) {
            const size_t foldedBegin = m_folded.size();
            if (!fold(data, size))
                return -1;
            m_texts.push_back({data, qint32(size), hash, qint32(foldedBegin),
                               qint32(m_folded.size() - foldedBegin)});
            m_slots[slot] = qint32(m_texts.size());
            return qint32(m_texts.size()) - 1;
        }
        const Text &text = m_texts[size_t(found - 1)];
        if (text.hash == hash && text.size == size &&
            std::memcmp(text.data, data, size_t(size)) == 0)
            return found - 1;
    }
}

void TextRanks::grow()
{
    std::vector<qint32> table(std::max<size_t>(1024, m_slots.size() * 2), 0);
    const size_t mask = table.size() - 1;
    for (size_t i = 0; i < m_texts.size(); ++i) {
        size_t slot = m_texts[i].hash & mask;
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = qint32(i) + 1;
    }
    m_slots.swap(table);
}

// Decodes strict UTF-8 and appends the folded text as UTF-8; false when refused.
bool TextRanks::fold(const char *data, int size)
{
    const char16_t *unit = foldTable().unit;
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    const size_t start = m_folded.size();
    for (int i = 0; i < size;) {
        char32_t c = s[i];
        if (c < 0x80) {
            m_folded.push_back(char(unit[c]));
            ++i;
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
                c >= 0xFFFE) {
                m_folded.resize(start);
                return false;
            }
        } else {
            m_folded.resize(start);
            return false;
        }
        const char16_t folded = unit[c];
        if (folded != kSpecial) {
            appendUtf8(m_folded, folded);
            continue;
        }
        for (const QChar u : QString(QChar(char16_t(c))).toCaseFolded()) {
            if (!appendUtf8(m_folded, u.unicode())) {
                m_folded.resize(start);
                return false;
            }
        }
    }
    return true;
}

void TextRanks::reserve(size_t texts)
{
    m_texts.reserve(texts);
    m_folded.reserve(texts * 16);
}

std::vector<qint32> TextRanks::ranks()
{
    std::vector<qint32>().swap(m_slots);
    const char *folded = m_folded.data();
    // The prefix every folded text shares says nothing about the order: skip it.
    qint32 shared = m_texts.empty() ? 0 : m_texts[0].foldedSize;
    for (size_t i = 1; i < m_texts.size() && shared > 0; ++i) {
        const Text &t = m_texts[i];
        const char *a = folded + m_texts[0].foldedBegin;
        const char *b = folded + t.foldedBegin;
        qint32 n = std::min(shared, t.foldedSize);
        qint32 k = 0;
        while (k < n && a[k] == b[k])
            ++k;
        shared = k;
    }
    // Folded texts sort bytewise (a shared prefix that ends inside a character still compares
    // right), 8 bytes at a time: texts whose bytes so far tie are sorted again on their next
    // 8 bytes only, so a long common start is never compared twice. Texts that fold alike
    // sort by their exact bytes.
    using Entry = std::pair<quint64, qint32>;
    std::vector<Entry> order(m_texts.size());
    auto keyAt = [&](qint32 text, qint32 offset) {
        const Text &t = m_texts[size_t(text)];
        return prefixAt(folded + t.foldedBegin, t.foldedSize, offset);
    };
    for (size_t i = 0; i < m_texts.size(); ++i)
        order[i] = {keyAt(qint32(i), shared), qint32(i)};
    auto byKey = [](const Entry &a, const Entry &b) { return a.first < b.first; };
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
            while (e < run.end && order[e].first == order[b].first)
                ++e;
            bool longer = false;
            for (size_t i = b; e - b > 1 && i < e && !longer; ++i)
                longer = m_texts[size_t(order[i].second)].foldedSize > run.offset + 8;
            if (e - b > 1 && longer) {
                const qint32 next = run.offset + 8;
                for (size_t i = b; i < e; ++i)
                    order[i].first = keyAt(order[i].second, next);
                std::sort(order.begin() + qptrdiff(b), order.begin() + qptrdiff(e), byKey);
                runs.push_back({b, e, next});
            } else if (e - b > 1) {
                // Equal folded texts (or equal but for trailing zero bytes: shorter first).
                std::sort(order.begin() + qptrdiff(b), order.begin() + qptrdiff(e),
                          [&](const Entry &x, const Entry &y) {
                              const Text &a = m_texts[size_t(x.second)];
                              const Text &c = m_texts[size_t(y.second)];
                              if (a.foldedSize != c.foldedSize)
                                  return a.foldedSize < c.foldedSize;
                              return compareBytes(a.data, a.size, c.data, c.size) < 0;
                          });
            }
            b = e;
        }
    }
    std::vector<qint32> rankOf(m_texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        rankOf[size_t(order[i].second)] = qint32(i) + 1;
    return rankOf;
}

} // namespace widgets
