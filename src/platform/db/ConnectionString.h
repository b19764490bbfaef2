#pragma once
#include <QList>
#include <QString>

namespace db {

// One item of a connection string.
struct ConnectionItem {
    QString text;  // as written, trimmed: what goes back into a built string
    QString key;   // before the first "=", trimmed; the whole text when there is no "="
    QString value; // after the first "=": trimmed, or the inside of quotes with doubled quotes
                   // undone
    bool hasValue = false; // the item has an "="
};

// The one reading of connection strings, for the login dialog and the drivers alike. Items are
// separated by ";"; a value that begins with a double or single quote runs to the matching
// quote (a doubled quote stands for one) and may hold ";". Items are trimmed and empty ones
// dropped. A quote that is never closed takes the rest of the text. Pure, for any input.
QList<ConnectionItem> parseConnectionString(const QString &text);

// Whether an item (its text as written) is the item of a key: it begins with the key. Both the
// login dialog and the drivers take the first item of a key and ignore later ones.
bool isItemOfKey(const QString &itemText, const QString &key, Qt::CaseSensitivity cs);

// The value as written in an item: unchanged when it reads back as itself, otherwise in
// double quotes with the inner ones doubled.
QString quoteConnectionValue(const QString &value);

// Drops every character up to and including the blank (control characters and the NUL
// padding of deciphered text too) at both ends.
QString trimConnectionText(const QString &text);

} // namespace db
