/*
 * Keeps ids in ascending order in the first m_count entries of a vector. The vector starts with
 * room for 100, doubles when full, and is never shrunk by Clear or Remove. Contains, Add and
 * Remove all rely on Find's binary search.
 */
#include "ResultIDs.h"

#include <QStringList>
#include <optional>

TResultIDs::TResultIDs() : m_items(100) {}

int TResultIDs::Find(qint32 id, int &insertPos) const
{
    int lo = 0;
    int hi = m_count - 1;
    int result = -1;
    while (hi >= lo) {
        // On an equal entry the search keeps going left, so lo ends at the first entry not less
        // than id. For 2, 5, 9 and id 6, that position is 2.
        const int mid = (lo + hi) / 2;
        if (m_items[size_t(mid)] < id) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (m_items[size_t(mid)] == id)
                result = mid;
        }
    }
    // insertPos matters only for an absent id; a hit sets it to 0.
    insertPos = result == -1 ? lo : 0;
    return result;
}

bool TResultIDs::Contains(qint32 id) const
{
    int pos = 0;
    return Find(id, pos) >= 0;
}

void TResultIDs::Add(qint32 id)
{
    int pos = 0;
    if (Find(id, pos) >= 0)
        return;
    // The count grows before the check, so the vector doubles only when no free slot is left. The
    // tail from pos then shifts one place right.
    ++m_count;
    if (size_t(m_count) > m_items.size())
        m_items.resize(m_items.size() * 2);
    for (int i = m_count - 1; i > pos; --i)
        m_items[size_t(i)] = m_items[size_t(i - 1)];
    m_items[size_t(pos)] = id;
}

int TResultIDs::Remove(qint32 id)
{
    int pos = 0;
    const int index = Find(id, pos);
    if (index < 0)
        return -1;
    for (int i = index; i < m_count - 1; ++i)
        m_items[size_t(i)] = m_items[size_t(i + 1)];
    --m_count;
    return index;
}

QString TResultIDs::AsText() const
{
    QString text;
    for (int i = 0; i < m_count; ++i)
        text += QLatin1Char(',') + QString::number(m_items[size_t(i)]);
    // For 3 and 8 this gives "(3,8)" once the leading comma is cut.
    if (text.isEmpty())
        return text;
    return QLatin1Char('(') + text.mid(1) + QLatin1Char(')');
}

namespace {

// Leading blanks are skipped; anything else that is not a whole 32-bit number fails.
std::optional<qint32> toId(QStringView piece)
{
    qsizetype i = 0;
    while (i < piece.size() && piece[i] == QLatin1Char(' '))
        ++i;
    piece = piece.mid(i);
    if (piece.isEmpty())
        return std::nullopt;
    for (qsizetype k = 0; k < piece.size(); ++k) {
        const QChar c = piece[k];
        const bool sign = k == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        if (!sign && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return std::nullopt;
    }
    bool ok = false;
    const int value = piece.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

void TResultIDs::FromText(const QString &text)
{
    Clear();
    if (text.size() <= 2)
        return;
    // The outer two characters are dropped unchecked, and each piece is added in turn, so
    // "(5,1,5)" gives 1 and 5. An empty inner piece, as in "(1,,2)", empties the set, while "(1,)"
    // gives 1.
    QStringView rest = QStringView(text).mid(1, text.size() - 2);
    qsizetype comma;
    while ((comma = rest.indexOf(QLatin1Char(','))) >= 0) {
        const auto id = toId(rest.left(comma));
        if (!id) {
            Clear();
            return;
        }
        Add(*id);
        rest = rest.mid(comma + 1);
    }
    if (!rest.isEmpty()) {
        const auto id = toId(rest);
        if (!id) {
            Clear();
            return;
        }
        Add(*id);
    }
}
