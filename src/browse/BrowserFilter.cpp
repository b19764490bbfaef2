#include "BrowserFilter.h"

#include "filter/f_Filter.h"
#include "meta/SqlText.h"
#include "rights/RightConstraints.h"

#include <QSignalBlocker>

QString TBrowserFilter::EmptyWhereText()
{
    return WhereFilterMarker + QStringLiteral(" AND 1 = 0");
}

QString TBrowserFilter::RightsConstraintText(TFormFilter &filter, const TRightConstraints *rights)
{
    if (!rights || rights->IsAdmin || rights->RowIds.GetCount() == 0)
        return {};
    // Loading and clearing the filters is no change of the user's own conditions: no refresh.
    const QSignalBlocker quiet(&filter);
    return filter.RightsFilterText(rights->RowIds);
}

QString TBrowserFilter::ConstraintClause(const QString &constraintText)
{
    if (constraintText.isEmpty())
        return {};
    return CRLF + QStringLiteral("and (") + constraintText + QStringLiteral(")");
}
