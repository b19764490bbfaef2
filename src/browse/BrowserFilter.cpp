#include "BrowserFilter.h"

#include "meta/SqlText.h"

QString TBrowserFilter::EmptyWhereText()
{
    return WhereFilterMarker + QStringLiteral(" AND 1 = 0");
}
