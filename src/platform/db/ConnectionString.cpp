/*
 * Splits connection strings into trimmed items and builds values that read back unchanged.
 * parseConnectionString walks the text once, taking each item's key up to its first "=", and its
 * value either up to the next ";" or through a quoted span. quoteConnectionValue produces the
 * quoted form that the parser undoes.
 */
#include "ConnectionString.h"

namespace db {

namespace {

// Every code unit up to and including the space counts as blank, NUL and control characters
// included.
bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Strips trailing blanks and ";" only; leading characters are kept.
QString trimSeparators(QString text)
{
    qsizetype last = text.size();
    while (last > 0 && (isBlank(text.at(last - 1)) || text.at(last - 1) == QLatin1Char(';')))
        --last;
    text.truncate(last);
    return text;
}

} // namespace

QString trimConnectionText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QList<ConnectionItem> parseConnectionString(const QString &text)
{
    QList<ConnectionItem> items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        // A ";" found before any "=" ends an item that has no value, whose key is its whole text.
        while (j < n && text.at(j) != QLatin1Char('=') && text.at(j) != QLatin1Char(';'))
            ++j;
        ConnectionItem item;
        qsizetype end = j;     // the ";" that ends the item, or n
        bool unclosed = false; // a quote that is never closed
        if (j < n && text.at(j) == QLatin1Char('=')) {
            item.hasValue = true;
            item.key = trimConnectionText(text.mid(i, j - i));
            qsizetype k = j + 1;
            while (k < n && isBlank(text.at(k)))
                ++k;
            // Inside quotes a doubled quote stands for one and ";" is plain text:
            // Password="a;b""c" gives the value a;b"c.
            if (k < n && isQuote(text.at(k))) {
                const QChar quote = text.at(k++);
                bool closed = false;
                while (k < n) {
                    if (text.at(k) != quote) {
                        item.value += text.at(k++);
                    } else if (k + 1 < n && text.at(k + 1) == quote) {
                        item.value += quote;
                        k += 2;
                    } else {
                        ++k;
                        closed = true;
                        break;
                    }
                }
                if (closed) {
                    // Anything between the closing quote and the next ";" is not part of it.
                    end = text.indexOf(QLatin1Char(';'), k);
                    if (end < 0)
                        end = n;
                } else {
                    // The separators a builder appends after it are not part of it either,
                    // so reading a built string again gives the same items.
                    end = n;
                    unclosed = true;
                    item.value = trimSeparators(item.value);
                }
            } else {
                end = text.indexOf(QLatin1Char(';'), j + 1);
                if (end < 0)
                    end = n;
                item.value = trimConnectionText(text.mid(j + 1, end - j - 1));
            }
        }
        // The item text keeps everything up to its ";", including anything after a closing quote,
        // so Password="x" junk has the value x and the text Password="x" junk.
        item.text = trimConnectionText(text.mid(i, end - i));
        if (unclosed)
            item.text = trimSeparators(item.text);
        if (!item.hasValue)
            item.key = item.text;
        // Empty items such as those between ";;" are dropped.
        if (!item.text.isEmpty())
            items << item;
        i = end + 1;
    }
    return items;
}

bool isItemOfKey(const QString &itemText, const QString &key, Qt::CaseSensitivity cs)
{
    return itemText.startsWith(key, cs);
}

QString quoteConnectionValue(const QString &value)
{
    // A value is left bare only when it has no ";", no quote of either kind and no blank at either
    // end. Otherwise it is quoted: a;b becomes "a;b", and say "hi" becomes "say ""hi""".
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) &&
                       !value.contains(QLatin1Char('\'')) &&
                       trimConnectionText(value).size() == value.size();
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace db
