#include "ConnectionParams.h"

QString TrimText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

void ConnectionParams::ParseConnectionString(const QString &text)
{
    ConnectionText = text;
    Params.clear();
    for (const QString &piece : QString(text + QLatin1Char(';')).split(QLatin1Char(';'))) {
        const QString item = TrimText(piece);
        if (!item.isEmpty())
            Params << item;
    }
}

void ConnectionParams::BuildConnectionString()
{
    ConnectionText.clear();
    for (const QString &item : Params)
        ConnectionText += item + QLatin1Char(';');
}

int ConnectionParams::indexOf(const QString &key) const
{
    for (int i = 0; i < Params.size(); ++i) {
        if (Params.at(i).startsWith(key, Qt::CaseSensitive))
            return i;
    }
    return -1;
}

void ConnectionParams::SetParam(const QString &key, const QString &value)
{
    const QString item = key + QLatin1Char('=') + value;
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
        if (item.startsWith(key, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString ConnectionParams::GetParam(const QString &key) const
{
    const int at = indexOf(key);
    if (at < 0)
        return {};
    const QString &item = Params.at(at);
    const qsizetype equals = item.indexOf(QLatin1Char('='));
    // An item without "=" has no value.
    return equals < 0 ? QString() : TrimText(item.mid(equals + 1));
}
