#pragma once
#include <QtGlobal>
#include <string>
#include <vector>

namespace widgets {

// Dense ranks of distinct texts given as UTF-8 bytes, ordered as QString would order them:
// case-folded first, then exactly. Texts are folded straight from their bytes into one
// buffer and sorted by an 8-byte prefix taken after the prefix they all share, so a million
// names that start alike sort without a QString each. Texts outside plain UTF-8 of the
// Basic Multilingual Plane (invalid bytes, surrogates, noncharacters, characters above
// U+FFFF) are refused: there the byte order and QString's order may differ.
class TextRanks {
public:
    // The distinct number of the text (0, 1, 2... in order of first sight); -1 when refused.
    // The bytes must outlive the ranking.
    qint32 add(const char *data, int size);
    // Room for this many texts: address space only, touched as texts come, so a column of
    // many rows and few distinct values costs no more than before; it spares the copies a
    // growing buffer makes, and the memory both copies hold at once.
    void reserve(size_t texts);
    // Rank (1-based) of each distinct number. Frees the look-up of texts first: nothing may
    // be added afterwards.
    std::vector<qint32> ranks();

private:
    struct Text {
        const char *data;
        qint32 size;
        quint32 hash;
        qint32 foldedBegin, foldedSize; // in m_folded
    };
    bool fold(const char *data, int size);
    void grow();

    std::vector<Text> m_texts;
    std::vector<qint32> m_slots; // open addressing: distinct number + 1, 0 when free
    std::string m_folded;
};

} // namespace widgets
