/*
 * Turns checked record ids into an "in" list over the field, with an optional null alternative and
 * inversion. It reads that text back by finding those SQL words at the places TextOver writes
 * them. SetSaveText fills a fresh object and copies its fields only after the whole text has been
 * read, so a FilterTextError leaves the state unchanged. QuickFilterText writes the bare list with
 * no wrapping.
 */
#include "LinkFilterCondition.h"

#include "ConditionText.h"

#include <QStringList>

namespace filter {

namespace {

// TextOver ends with " is null " followed by " )", hence the two blanks; reading compares the
// whole tail.
const QString NullTail = QStringLiteral(" is null  )");
const QString NotHead = QStringLiteral(" not ( ");

} // namespace

QString LinkFilterCondition::TextOver(const QString &field) const
{
    if (!IsActive())
        return QString();
    QString p;
    if (SelectedIds.GetCount() > 0)
        p = field + QStringLiteral(" in ") + SelectedIds.AsText();
    if (Empty) {
        p = p.isEmpty() ? field + QStringLiteral(" is null ")
                        : QLatin1Char('(') + p + QStringLiteral(") or ") + field +
                              QStringLiteral(" is null ");
    }
    // With inversion the text starts with NotHead, which SetSaveText checks with startsWith.
    return Inverted ? NotHead + p + QStringLiteral(" )")
                    : QStringLiteral("( ") + p + QStringLiteral(" )");
}

// The words are looked for where this class writes them, so that a field name holding
// "null", "not" or "in (" is not mistaken for them.
void LinkFilterCondition::SetSaveText(const QString &text)
{
    // An empty text means no condition at all.
    if (text.isEmpty()) {
        Clear();
        return;
    }
    LinkFilterCondition read;
    read.Empty = text.endsWith(NullTail);
    read.Inverted = text.startsWith(NotHead);
    const QString listHead = QStringLiteral(" in (");
    // FieldName + " in (" is tried first; when there is no field name or no match, the first bare
    // " in (" is used.
    qsizetype head = FieldName.isEmpty() ? -1 : text.indexOf(FieldName + listHead);
    head = head >= 0 ? head + FieldName.size() : text.indexOf(listHead);
    if (head >= 0) {
        // open is the index of the "(" itself.
        const qsizetype open = head + listHead.size() - 1;
        const qsizetype close = text.indexOf(QLatin1Char(')'), open);
        const QString list = close < 0 ? text.mid(open) : text.mid(open, close + 1 - open);
        if (close < 0)
            throw FilterTextError(
                DamagedMessage(QStringLiteral("список записей «%1» не закрыт").arg(list)));
        // The list keeps both parentheses, which are stripped here; "()" leaves one empty piece,
        // which fails toInt and throws.
        const QStringList pieces = list.mid(1, list.size() - 2).split(QLatin1Char(','));
        for (const QString &piece : pieces) {
            bool ok = false;
            const qint32 id = piece.trimmed().toInt(&ok);
            if (!ok)
                throw FilterTextError(DamagedMessage(
                    QStringLiteral("«%1» в списке записей не является числом").arg(piece)));
            read.SelectedIds.Add(id);
        }
    }
    SelectedIds = read.SelectedIds;
    Empty = read.Empty;
    Inverted = read.Inverted;
}

void LinkFilterCondition::Clear()
{
    SelectedIds.Clear();
    Empty = false;
    Inverted = false;
}

QString LinkFilterCondition::Describe() const
{
    return QStringLiteral("ids=%1 empty=%2 inv=%3")
        .arg(SelectedIds.AsText())
        .arg(Empty)
        .arg(Inverted);
}

QString LinkFilterCondition::QuickFilterText(const QString &field, const QList<qint32> &ids)
{
    if (ids.isEmpty())
        return QString();
    QStringList parts;
    // Ids keep the given order, and duplicates are kept.
    for (const qint32 id : ids)
        parts << QString::number(id);
    return field + QStringLiteral(" in (") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace filter
