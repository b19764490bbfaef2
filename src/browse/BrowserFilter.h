#pragma once
#include <QString>

class TFormFilter;
class TRightConstraints;

// The WHERE pieces a browser adds around its filter window's text.
class TBrowserFilter {
public:
    // The structure only, before any filter applies.
    static QString EmptyWhereText();

    // The disjunction of the saved filters that restrict this user's rows (the browser's
    // ConstraintText): empty for an administrator and when the rights name no filter. The
    // filter window loads each filter in turn without announcing a change.
    static QString RightsConstraintText(TFormFilter &filter, const TRightConstraints *rights);

    // CR LF + "and (" + constraint + ")", appended after a WHERE clause; empty without one.
    static QString ConstraintClause(const QString &constraintText);
};
