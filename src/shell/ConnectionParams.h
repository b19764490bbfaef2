#pragma once
#include <QString>
#include <QStringList>

// A connection string handled as an ordered list of "key=value" items, each exactly as it
// appears in the string. Keys are matched by prefix: an item "begins with" the key; the first
// such item is the key's. Strings are read by the drivers' own parser, so both see the same
// items; values that need it are quoted on writing.
class ConnectionParams {
public:
    // Text := `text`; the list is rebuilt from its trimmed, non-empty items.
    void ParseConnectionString(const QString &text);
    // Text := every item followed by ";".
    void BuildConnectionString();

    void SetParam(const QString &key, const QString &value);
    void RemoveParam(const QString &key);
    bool HasParam(const QString &key) const; // ignores letter case
    QString GetParam(const QString &key) const;

    QString ConnectionText;
    QStringList Params;

private:
    int indexOf(const QString &key) const;
};

// Trims every character up to and including the blank (control characters and the NUL
// padding of deciphered text included), at both ends.
QString TrimText(const QString &text);
