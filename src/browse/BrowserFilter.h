#pragma once
#include <QString>

// The WHERE text a browser opens with before any filter applies: the structure only.
class TBrowserFilter {
public:
    static QString EmptyWhereText();
};
