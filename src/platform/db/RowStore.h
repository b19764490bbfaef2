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
// UTF-8 bytes). A row is built with beginRow/add.../endRow.
class RowStore {
public:
    RowStore();
    ~RowStore();
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    void clear();
    void swap(RowStore &other) noexcept;
    int rowCount() const { return int(m_rows.size()); }

    void beginRow() { m_pos = 0; }
    void addNull() { put(TagNull); }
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
        TagBlob
    };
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
};

} // namespace db
