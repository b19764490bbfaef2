#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

// What a lookup's browse button asks of the dictionary browser: open the dictionary LocalName
// in pick-one mode with these restrictions, on the row CurrentValue when it has one.
struct TLookupBrowseRequest {
    QString LocalName;
    QString RightName;
    qint32 ConstraintColumnID = -1;
    qint32 ConstraintValue = -1;
    bool OnlyChildren = false;
    QVariant CurrentValue; // invalid for none
    QWidget *Parent = nullptr;
};

// Shows the browser modally; the chosen id on OK, nothing on Cancel.
using TLookupBrowser = std::function<std::optional<qint64>(const TLookupBrowseRequest &)>;

// The dictionary browser registers itself here; the lookups call whatever is registered
// (nothing happens while nothing is). Returns the browser registered before.
TLookupBrowser SetLookupBrowser(TLookupBrowser browser);
const TLookupBrowser &LookupBrowser();
