#pragma once
#include <QString>
#include <QStringList>

// A connection string handled as an ordered list of "key=value" items. Keys are matched by
// prefix: an item "begins with" the key.
class ConnectionParams {
public:
    // Text := `text`; the list is rebuilt from its trimmed, non-empty ";"-separated pieces.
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
