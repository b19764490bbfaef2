/*
 * Compares two logins code point by code point after Unicode case folding, so they match only when
 * equal in length and every folded character agrees.
 */
#include "Logins.h"

#include <QList>

namespace db {

bool sameLogin(const QString &a, const QString &b)
{
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (QChar::toCaseFolded(char32_t(left[i])) != QChar::toCaseFolded(char32_t(right[i])))
            return false;
    }
    return true;
}

} // namespace db
