/*
 * Answers whether the user holds a right. An administrator always does. Otherwise the first right
 * of the given kind matching the name or the local name, case ignored, decides by its non-zero
 * level, and no match means no right.
 */
#include "RightChecker.h"

bool TRightChecker::HasRight(int kind, const QString &name, const QString &localName) const
{
    if (IsAdmin)
        return true;
    const QString upperName = name.toUpper();
    const QString upperLocal = localName.toUpper();
    for (const TUserRight &right : Rights) {
        if (right.ObjectTypeId != kind)
            continue;
        const bool byName = !right.Name.isEmpty() && right.Name.toUpper() == upperName;
        const bool byLocal = !right.LocalName.isEmpty() && right.LocalName.toUpper() == upperLocal;
        if (byName || byLocal)
            return right.Level != 0;
    }
    return false;
}
