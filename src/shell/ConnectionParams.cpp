/*
 * Keeps the items of a connection string as a list and rebuilds the text from that list. Parsing,
 * trimming, quoting and key matching are all left to the driver helpers, so the list holds the
 * same items the drivers read from the string.
 */
#include "ConnectionParams.h"
#include "platform/db/ConnectionString.h"

QString TrimText(const QString &text)
{
    return db::trimConnectionText(text);
}

void ConnectionParams::ParseConnectionString(const QString &text)
{
    ConnectionText = text;
    Params.clear();
    for (const db::ConnectionItem &item : db::parseConnectionString(text))
        Params << item.text;
}

void ConnectionParams::BuildConnectionString()
{
    // Every item gets a trailing separator: ["A=1", "B=2"] gives "A=1;B=2;".
    ConnectionText.clear();
    for (const QString &item : Params)
        ConnectionText += item + QLatin1Char(';');
}

int ConnectionParams::indexOf(const QString &key) const
{
    // This match is case-sensitive, unlike HasParam. With an item "USER=x", HasParam("User") is
    // true, yet GetParam("User") returns empty and SetParam("User", ...) appends a second item.
    for (int i = 0; i < Params.size(); ++i) {
        if (db::isItemOfKey(Params.at(i), key, Qt::CaseSensitive))
            return i;
    }
    return -1;
}

void ConnectionParams::SetParam(const QString &key, const QString &value)
{
    const QString item = key + QLatin1Char('=') + db::quoteConnectionValue(value);
    const int at = indexOf(key);
    if (at >= 0)
        Params[at] = item;
    else
        Params << item;
}

void ConnectionParams::RemoveParam(const QString &key)
{
    const int at = indexOf(key);
    if (at >= 0)
        Params.removeAt(at);
}

bool ConnectionParams::HasParam(const QString &key) const
{
    for (const QString &item : Params) {
        if (db::isItemOfKey(item, key, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString ConnectionParams::GetParam(const QString &key) const
{
    const int at = indexOf(key);
    if (at < 0)
        return {};
    // An item reads as it does within a whole string; one without "=" has no value.
    const QList<db::ConnectionItem> items = db::parseConnectionString(Params.at(at));
    return items.isEmpty() ? QString() : items.first().value;
}
