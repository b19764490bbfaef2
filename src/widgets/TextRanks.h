#pragma once
#include <QtGlobal>
#include <string>
#include <vector>

namespace widgets {

// Dense ranks of distinct texts given as UTF-8 bytes, ordered as QString would order them:
// case-folded first, then exactly. Texts are folded straight from their bytes, whenever the
// sort needs their next 8 folded bytes after the prefix they all share, so a million names
// that start alike sort without a QString each and without a folded copy kept. Texts outside plain
// UTF-8 of the Basic Multilingual Plane (invalid bytes, surrogates, noncharacters, characters above
// U+FFFF) are refused: there the byte order and QString's order may differ.
class TextRanks {
public:
    TextRanks() = default;
    ~TextRanks();
    TextRanks(const TextRanks &) = delete;
    TextRanks &operator=(const TextRanks &) = delete;

    // The distinct number of the text (0, 1, 2... in order of first sight); -1 when refused.
    // The bytes must outlive the ranking and stay as they are: the same address and size
    // are taken for the same text.
    qint32 add(const char *data, int size);
    // Room for this many texts: address space only, touched as texts come, so a column of
    // many rows and few distinct values costs no more than before; it spares the copies a
    // growing buffer makes, and the memory both copies hold at once.
    void reserve(size_t texts);
    // Rank (1-based) of each distinct number. Frees the texts as it goes: nothing may be
    // added or ranked afterwards.
    std::vector<qint32> ranks();

private:
    struct Text {
        const char *data;
        qint32 size;
        quint32 hash : 31;
        quint32 sameLength : 1; // each character folds to as many bytes as it has
    };
    void makeSlots(size_t wanted);
    quint64 foldedKey(qint32 text, qint32 from, bool &longer) const;
    qint32 foldedSize(qint32 text) const;

    qint32 addNew(const char *data, int size);

    // Texts seen lately by address: rows that share one stored text skip the hashing.
    struct Seen {
        const char *data = nullptr;
        qint32 size = 0;
        qint32 distinct = 0;
    };
    static constexpr int kSeenBits = 6;
    Seen m_seen[1 << kSeenBits];
    std::vector<Text> m_texts;
    qint32 *m_slots = nullptr; // open addressing: distinct number + 1, 0 when free
    size_t m_slotCount = 0;
};

} // namespace widgets
