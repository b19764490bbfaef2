#include "BrowserFilter.h"

#include "meta/SqlText.h"

QString TBrowserFilter::GetWhereText(const QString &mainAlias) const
{
    QString text = WhereFilterMarker;
    if (!IncludeDeleted)
        text += QStringLiteral(" and ") + mainAlias + QStringLiteral(".Del = 0");
    return text;
}

QString TBrowserFilter::EmptyWhereText()
{
    return WhereFilterMarker + QStringLiteral(" AND 1 = 0");
}
