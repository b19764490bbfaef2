#pragma once
#include <QString>

// Holds the place of the filter window until it is built: the include-deleted flag, the
// column-choice change flag and the WHERE text with the main table's live-rows condition.
class TBrowserFilter {
public:
    // " where 'Filter'<>''", then " and " + mainAlias + ".Del = 0" unless IncludeDeleted.
    QString GetWhereText(const QString &mainAlias) const;
    // The WHERE text that opens the structure only.
    static QString EmptyWhereText();

    bool IncludeDeleted = false;
    bool Changed = false;
};
