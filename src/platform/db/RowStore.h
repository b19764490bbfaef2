#pragma once
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <vector>

namespace db {

enum class CellKind : quint8 { Null, Integer, Real, Text, Blob };

// A read-only view of one stored value; text is UTF-8.
struct CellView {
    CellKind kind = CellKind::Null;
    qint64 integer = 0;
    double real = 0;
    const char *data = nullptr;
    int size = 0;
};

// Rows of a result kept compactly: each row is one run of bytes in a shared arena, a tag
// byte per value followed by the value itself (small integers in fewer bytes, text as its
// UTF-8 bytes). A short text equal to one an earlier row holds in the same column (a
// dictionary's caption on every row) is kept once and referred to. A row is built with
// beginRow/add.../endRow.
class RowStore {
public:
    RowStore();
    ~RowStore();
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    void clear();
    void swap(RowStore &other) noexcept;
    int rowCount() const { return int(m_rows.size()); }

    void beginRow()
    {
        m_pos = 0;
        m_column = 0;
        m_pending.clear();
    }
    void addNull()
    {
        put(TagNull);
        ++m_column;
    }
    void addInteger(qint64 value);
    void addReal(double value);
    void addText(const char *data, int size);
    void addBlob(const void *data, int size);
    void addCell(const CellView &cell);

    void endRow();                 // appends the row built
    void endRowReplacing(int row); // the row built takes the place of row
    void removeRow(int row);
    void reserve(int rows) { m_rows.reserve(size_t(rows)); }
    void squeeze() { m_rows.shrink_to_fit(); }

    CellView cell(int row, int column) const;

    // Bytes held: arena blocks and the row index.
    size_t memoryUsed() const;

private:
    enum Tag : quint8 {
        TagNull,
        TagInt8,
        TagInt16,
        TagInt32,
        TagInt64,
        TagReal,
        TagShortText,
        TagText,
        TagBlob,
        TagTextRef // index into m_shared of an earlier short text cell
    };
    // A column's recent short texts, by hash: a later equal text refers to the stored one.
    static constexpr size_t kRecentPerColumn = 256; // the hash's 8 bits
    struct Recent {
        const quint8 *cell = nullptr; // a short text cell of a stored row
        qint32 shared = -1;           // its index in m_shared once referred to
    };
    // Columns whose texts seldom repeat stop looking after a while.
    static constexpr quint32 kTrialTexts = 4096;
    struct ColumnSharing {
        quint32 tries = 0, hits = 0;
        bool off = false;
    };
    struct Pending {
        size_t slot;   // in m_recent
        size_t offset; // of the cell in the row being built
    };
    bool addSharedText(const char *data, int size);
    void put(quint8 tag)
    {
        reserveRow(1);
        rowBytes()[m_pos++] = tag;
    }
    void putBytes(const void *data, size_t size);
    // The row being built is written straight into the arena, after its last row.
    quint8 *rowBytes() { return m_blocks.back().get() + m_blockUsed; }
    void reserveRow(size_t more)
    {
        if (m_blockUsed + m_pos + more > m_blockSize)
            newBlock(more);
    }
    void newBlock(size_t more);
    const quint8 *store();

    size_t m_pos = 0; // bytes of the row being built
    std::vector<std::unique_ptr<quint8[]>> m_blocks;
    size_t m_blockUsed = 0;
    size_t m_blockSize = 0;
    size_t m_allocated = 0;
    std::vector<const quint8 *> m_rows;
    int m_column = 0; // of the next value of the row being built
    std::vector<Recent> m_recent;
    std::vector<ColumnSharing> m_sharing;
    std::vector<Pending> m_pending; // texts of the row being built that later rows may share
    std::vector<const quint8 *> m_shared;
};

} // namespace db
