#include "RowStore.h"

#include <cstring>

namespace db {

namespace {
constexpr size_t blockSize = 1 << 20;
} // namespace

RowStore::RowStore() = default;
RowStore::~RowStore() = default;

void RowStore::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_blocks.clear();
    m_blockUsed = m_blockSize = m_allocated = m_pos = 0;
}

// The row built so far moves along into the new block; the old block's tail stays unused.
void RowStore::newBlock(size_t more)
{
    const size_t size = qMax(blockSize, 2 * (m_pos + more));
    std::unique_ptr<quint8[]> block(new quint8[size]); // no zero fill: every byte is written first
    if (m_pos)
        std::memcpy(block.get(), rowBytes(), m_pos);
    m_blocks.push_back(std::move(block));
    m_blockSize = size;
    m_blockUsed = 0;
    m_allocated += size;
}

void RowStore::putBytes(const void *data, size_t size)
{
    reserveRow(size);
    if (size)
        std::memcpy(rowBytes() + m_pos, data, size);
    m_pos += size;
}

void RowStore::addInteger(qint64 value)
{
    reserveRow(9);
    quint8 *p = rowBytes() + m_pos;
    if (value >= INT8_MIN && value <= INT8_MAX) {
        p[0] = TagInt8;
        p[1] = quint8(qint8(value));
        m_pos += 2;
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        const qint16 v = qint16(value);
        p[0] = TagInt16;
        std::memcpy(p + 1, &v, 2);
        m_pos += 3;
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        const qint32 v = qint32(value);
        p[0] = TagInt32;
        std::memcpy(p + 1, &v, 4);
        m_pos += 5;
    } else {
        p[0] = TagInt64;
        std::memcpy(p + 1, &value, 8);
        m_pos += 9;
    }
}

void RowStore::addReal(double value)
{
    reserveRow(9);
    quint8 *p = rowBytes() + m_pos;
    p[0] = TagReal;
    std::memcpy(p + 1, &value, 8);
    m_pos += 9;
}

void RowStore::addText(const char *data, int size)
{
    if (size < 256) {
        reserveRow(2 + size_t(size));
        quint8 *p = rowBytes() + m_pos;
        p[0] = TagShortText;
        p[1] = quint8(size);
        m_pos += 2;
    } else {
        const quint32 n = quint32(size);
        put(TagText);
        putBytes(&n, 4);
    }
    putBytes(data, size_t(size));
}

void RowStore::addBlob(const void *data, int size)
{
    const quint32 n = quint32(size);
    put(TagBlob);
    putBytes(&n, 4);
    putBytes(data, size_t(size));
}

void RowStore::addCell(const CellView &cell)
{
    switch (cell.kind) {
    case CellKind::Null:
        addNull();
        break;
    case CellKind::Integer:
        addInteger(cell.integer);
        break;
    case CellKind::Real:
        addReal(cell.real);
        break;
    case CellKind::Text:
        addText(cell.data, cell.size);
        break;
    case CellKind::Blob:
        addBlob(cell.data, cell.size);
        break;
    }
}

const quint8 *RowStore::store()
{
    if (m_blocks.empty())
        newBlock(0); // an empty row still needs a block to point into
    const quint8 *row = rowBytes();
    m_blockUsed += m_pos;
    m_pos = 0;
    return row;
}

void RowStore::endRow()
{
    m_rows.push_back(store());
}

void RowStore::endRowReplacing(int row)
{
    // The old bytes stay in the arena until the store is cleared; edits are few.
    m_rows[size_t(row)] = store();
}

void RowStore::removeRow(int row)
{
    m_rows.erase(m_rows.begin() + row);
}

CellView RowStore::cell(int row, int column) const
{
    const quint8 *p = m_rows[size_t(row)];
    for (int i = 0; i < column; ++i) {
        switch (*p) {
        case TagNull:
            p += 1;
            break;
        case TagInt8:
            p += 2;
            break;
        case TagInt16:
            p += 3;
            break;
        case TagInt32:
            p += 5;
            break;
        case TagInt64:
        case TagReal:
            p += 9;
            break;
        case TagShortText:
            p += 2 + p[1];
            break;
        default: {
            quint32 n;
            std::memcpy(&n, p + 1, 4);
            p += 5 + n;
        }
        }
    }
    CellView v;
    switch (*p) {
    case TagNull:
        break;
    case TagInt8:
        v.kind = CellKind::Integer;
        v.integer = qint8(p[1]);
        break;
    case TagInt16: {
        qint16 n;
        std::memcpy(&n, p + 1, 2);
        v.kind = CellKind::Integer;
        v.integer = n;
        break;
    }
    case TagInt32: {
        qint32 n;
        std::memcpy(&n, p + 1, 4);
        v.kind = CellKind::Integer;
        v.integer = n;
        break;
    }
    case TagInt64:
        v.kind = CellKind::Integer;
        std::memcpy(&v.integer, p + 1, 8);
        break;
    case TagReal:
        v.kind = CellKind::Real;
        std::memcpy(&v.real, p + 1, 8);
        break;
    case TagShortText:
        v.kind = CellKind::Text;
        v.size = p[1];
        v.data = reinterpret_cast<const char *>(p + 2);
        break;
    default: {
        quint32 n;
        std::memcpy(&n, p + 1, 4);
        v.kind = *p == TagText ? CellKind::Text : CellKind::Blob;
        v.size = int(n);
        v.data = reinterpret_cast<const char *>(p + 5);
    }
    }
    return v;
}

size_t RowStore::memoryUsed() const
{
    return m_allocated + m_rows.capacity() * sizeof(const quint8 *);
}

void RowStore::swap(RowStore &other) noexcept
{
    std::swap(m_pos, other.m_pos);
    m_blocks.swap(other.m_blocks);
    std::swap(m_blockUsed, other.m_blockUsed);
    std::swap(m_blockSize, other.m_blockSize);
    std::swap(m_allocated, other.m_allocated);
    m_rows.swap(other.m_rows);
}

} // namespace db
