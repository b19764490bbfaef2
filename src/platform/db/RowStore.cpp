/*
 * Keeps result rows as tagged byte runs in large arena blocks, with m_rows holding one pointer per
 * stored row. A row is built in place after the last stored row: beginRow resets the cursor, and
 * each add... call appends one cell through reserveRow. endRow or endRowReplacing then fixes the
 * row's address through store(). A short text equal to a recent one in the same column becomes a
 * TagTextRef index into m_shared, which points at the first stored copy. Reading walks a row's
 * tags from its start, so reaching column k costs k skips.
 */
#include "RowStore.h"

#include <cstring>

namespace db {

namespace {
// This is the least block size, 1 MiB; a larger block is made when twice the row being built, plus
// what it still needs, exceeds it.
constexpr size_t blockSize = 1 << 20;
} // namespace

RowStore::RowStore() = default;
RowStore::~RowStore() = default;

// Freeing the blocks invalidates every stored row pointer, Recent cell and m_shared entry, so all
// of them are reset together. Swapping with empty vectors releases their capacity too.
void RowStore::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_blocks.clear();
    m_blockUsed = m_blockSize = m_allocated = m_pos = 0;
    m_column = 0;
    std::vector<Recent>().swap(m_recent);
    std::vector<ColumnSharing>().swap(m_sharing);
    m_pending.clear();
    std::vector<const quint8 *>().swap(m_shared);
}

// The row built so far moves along into the new block; the old block's tail stays unused.
void RowStore::newBlock(size_t more)
{
    // Example: a row of 800000 bytes needing 9 more gets a block of 1600018 bytes; a row of 100
    // bytes gets the 1 MiB least size.
    const size_t size = qMax(blockSize, 2 * (m_pos + more));
    std::unique_ptr<quint8[]> block(new quint8[size]); // no zero fill: every byte is written first
    // m_pos is 0 whenever there is no block yet, so rowBytes() is never read before a block
    // exists.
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
    ++m_column;
    // The widest encoding, a tag plus 8 bytes, is reserved before the width is chosen.
    reserveRow(9);
    quint8 *p = rowBytes() + m_pos;
    // The smallest width that holds the value is chosen: 200 is over INT8_MAX, so it goes as
    // TagInt16 in 3 bytes, while -5 takes 2.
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
    ++m_column;
    reserveRow(9);
    quint8 *p = rowBytes() + m_pos;
    p[0] = TagReal;
    std::memcpy(p + 1, &value, 8);
    m_pos += 9;
}

namespace {

// A cheap hash of a text of at least 5 bytes: its size, its first and its last bytes. Texts
// that differ only in their middle share a slot and take turns in it.
size_t recentSlot(const char *data, int size)
{
    // Texts of 5 to 7 bytes read two overlapping 4-byte windows; for 5 bytes these are bytes 0-3
    // and 1-4.
    quint64 head = 0, tail = 0;
    if (size >= 8) {
        std::memcpy(&head, data, 8);
        std::memcpy(&tail, data + size - 8, 8);
    } else {
        std::memcpy(&head, data, 4);
        std::memcpy(&tail, data + size - 4, 4);
    }
    const quint64 mixed =
        (head ^ (tail << 29 | tail >> 35) ^ quint64(size)) * 0x9E3779B97F4A7C15ULL;
    // The top 8 bits give a slot from 0 to 255.
    return size_t(mixed >> 56); // kRecentPerColumn slots
}

} // namespace

// Looks for an equal text earlier in the column; when there is none, this one becomes the
// column's candidate once its row is stored.
bool RowStore::addSharedText(const char *data, int size)
{
    // m_column is still this text's own column here; addText increments it afterwards.
    if (m_sharing.size() <= size_t(m_column))
        m_sharing.resize(size_t(m_column) + 1);
    ColumnSharing &sharing = m_sharing[size_t(m_column)];
    if (sharing.off)
        return false;
    // After exactly kTrialTexts tries, a column with fewer than 1024 hits stops sharing until
    // clear.
    if (++sharing.tries == kTrialTexts && sharing.hits < kTrialTexts / 4)
        sharing.off = true;
    // Each column owns kRecentPerColumn consecutive entries of m_recent, and the vector grows to
    // cover that whole range.
    const size_t slot = size_t(m_column) * kRecentPerColumn + recentSlot(data, size);
    if (m_recent.size() <= slot)
        m_recent.resize((size_t(m_column) + 1) * kRecentPerColumn);
    Recent &recent = m_recent[slot];
    // A stored short text cell is its tag, a size byte and the bytes, so cell[1] and cell + 2
    // compare the size and the content.
    if (recent.cell && recent.cell[1] == size &&
        std::memcmp(recent.cell + 2, data, size_t(size)) == 0) {
        ++sharing.hits;
        // A cell gets its m_shared index on its first match; later matches reuse it.
        if (recent.shared < 0) {
            recent.shared = qint32(m_shared.size());
            m_shared.push_back(recent.cell);
        }
        reserveRow(5);
        quint8 *p = rowBytes() + m_pos;
        p[0] = TagTextRef;
        std::memcpy(p + 1, &recent.shared, 4);
        m_pos += 5;
        return true;
    }
    // The row may still move to a new block: its cell is known by offset until it is stored.
    m_pending.push_back({slot, m_pos});
    return false;
}

void RowStore::addText(const char *data, int size)
{
    // A reference takes 5 bytes: shorter texts are kept as they are.
    const bool shareable = size > 4 && size < 256 && m_shared.size() < size_t(INT32_MAX);
    if (shareable && addSharedText(data, size)) {
        ++m_column;
        return;
    }
    ++m_column;
    if (size < 256) {
        // Short texts are a tag, one size byte and the bytes; longer ones are TagText and a 4-byte
        // size, as cell() reads them.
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
    // Blobs are never shared and always use the 4-byte size form, even when short.
    ++m_column;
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
    // The row's address is final only here, so pending offsets become pointers, and each new
    // Recent starts with no shared index.
    const quint8 *row = rowBytes();
    m_blockUsed += m_pos;
    m_pos = 0;
    for (const Pending &pending : m_pending)
        m_recent[pending.slot] = {row + pending.offset, -1};
    m_pending.clear();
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

// Later rows shift down by one. The removed bytes stay in the arena, so texts that other rows
// refer to stay readable.
void RowStore::removeRow(int row)
{
    m_rows.erase(m_rows.begin() + row);
}

CellView RowStore::cell(int row, int column) const
{
    const quint8 *p = m_rows[size_t(row)];
    // Each earlier cell is skipped by the size its tag implies; TagText and TagBlob fall to the
    // default case with their 4-byte length. Example: an Int16 and then a 10-byte short text
    // advance 3 and then 12 bytes.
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
        case TagTextRef:
            p += 5;
            break;
        default: {
            quint32 n;
            std::memcpy(&n, p + 1, 4);
            p += 5 + n;
        }
        }
    }
    // A reference is followed to the stored short text cell, which then decodes as TagShortText.
    if (*p == TagTextRef) {
        qint32 shared;
        std::memcpy(&shared, p + 1, 4);
        p = m_shared[size_t(shared)];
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
    return m_allocated + m_rows.capacity() * sizeof(const quint8 *) +
           m_recent.capacity() * sizeof(Recent) + m_shared.capacity() * sizeof(const quint8 *);
}

// Members are swapped one by one, so the arena blocks move with the row pointers into them, which
// stay valid.
void RowStore::swap(RowStore &other) noexcept
{
    std::swap(m_pos, other.m_pos);
    m_blocks.swap(other.m_blocks);
    std::swap(m_blockUsed, other.m_blockUsed);
    std::swap(m_blockSize, other.m_blockSize);
    std::swap(m_allocated, other.m_allocated);
    m_rows.swap(other.m_rows);
    std::swap(m_column, other.m_column);
    m_recent.swap(other.m_recent);
    m_sharing.swap(other.m_sharing);
    m_pending.swap(other.m_pending);
    m_shared.swap(other.m_shared);
}

} // namespace db
