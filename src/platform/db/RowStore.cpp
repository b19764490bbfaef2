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
    m_blockUsed = m_blockSize = m_allocated = 0;
}

void RowStore::reserveScratch(size_t more)
{
    if (m_pos + more <= m_scratchSize)
        return;
    size_t size = qMax<size_t>(256, m_scratchSize * 2);
    while (size < m_pos + more)
        size *= 2;
    std::unique_ptr<quint8[]> bigger(new quint8[size]);
    if (m_pos)
        std::memcpy(bigger.get(), m_scratch.get(), m_pos);
    m_scratch = std::move(bigger);
    m_scratchSize = size;
}

void RowStore::putBytes(const void *data, size_t size)
{
    reserveScratch(size);
    if (size)
        std::memcpy(m_scratch.get() + m_pos, data, size);
    m_pos += size;
}

void RowStore::addInteger(qint64 value)
{
    reserveScratch(9);
    quint8 *p = m_scratch.get() + m_pos;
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
    reserveScratch(9);
    quint8 *p = m_scratch.get() + m_pos;
    p[0] = TagReal;
    std::memcpy(p + 1, &value, 8);
    m_pos += 9;
}

void RowStore::addText(const char *data, int size)
{
    if (size < 256) {
        reserveScratch(2 + size_t(size));
        m_scratch[m_pos++] = TagShortText;
        m_scratch[m_pos++] = quint8(size);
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
    if (m_blockUsed + m_pos > m_blockSize) {
        const size_t size = qMax(blockSize, m_pos);
        m_blocks.emplace_back(new quint8[size]); // no zero fill: every byte is written first
        m_blockSize = size;
        m_blockUsed = 0;
        m_allocated += size;
    }
    quint8 *row = m_blocks.back().get() + m_blockUsed;
    std::memcpy(row, m_scratch.get(), m_pos);
    m_blockUsed += m_pos;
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

} // namespace db
