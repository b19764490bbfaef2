/*
 * Helpers that name the result fields of dictionary and register statements. They cut suffixes off
 * field names, build captions from meta columns, keep a field list sorted by Ord, and make unique
 * component names by appending a number.
 */
#include "FieldNaming.h"

#include "MetaTable.h"
#include "SqlText.h"

QString FieldPath(const QString &fieldName)
{
    const qsizetype at = fieldName.indexOf(QLatin1Char('@'));
    return at < 0 ? fieldName : fieldName.left(at);
}

QString WithoutInfoSuffix(const QString &fieldName)
{
    QString name = fieldName;
    const qsizetype at = name.indexOf(InfoSuffix);
    if (at >= 0)
        name.remove(at, InfoSuffix.size());
    return name;
}

QString AggregateCaptionSuffix(const QString &fieldName)
{
    QString suffix;
    // Every kind is tested, so a name holding two aggregate suffixes gets both captions, in kind
    // order.
    for (int kind = 0; kind < AggregateKindCount; ++kind)
        if (fieldName.contains(AggregateSuffix(kind)))
            suffix += AggregateCaption(kind);
    return suffix;
}

QString RegisterColumnCaption(const TMetaColumn *column, const TMetaTable *mainTable)
{
    const TMetaTable *table = column->Table;
    // A column with no table, or one on the main table, is named by its own caption alone.
    if (!table || table == mainTable)
        return column->LocalName;
    if (auto regTable = dynamic_cast<const TMetaRegisterTable *>(table)) {
        // A register table whose link was not resolved has nothing to name it by.
        if (!regTable->LinkColumn)
            return column->LocalName;
        return regTable->LinkColumn->LocalName + QLatin1Char('.') + column->LocalName;
    }
    return table->LocalName + QLatin1Char('.') + column->LocalName;
}

void InsertByOrd(QList<OrderedField> &list, const QString &fieldName, TMetaColumn *column)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The test is strictly greater, so a new field goes after every field of equal Ord.
        // Example: with Ords 1,2,2,3, a new field of Ord 2 is inserted just before the 3.
        if (list.at(i).column->Ord > column->Ord) {
            list.insert(i, OrderedField{fieldName, column});
            return;
        }
    }
    list.append(OrderedField{fieldName, column});
}

namespace {

QString componentName(const QString &prefix, QString base, bool stars, const NameTaken &isTaken)
{
    const qsizetype at = base.indexOf(QLatin1Char('@'));
    // Only the first "@" becomes "A"; any later ones stay.
    if (at >= 0)
        base[at] = QLatin1Char('A');
    base.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (stars)
        base.replace(QLatin1Char('*'), QLatin1Char('_'));
    base.prepend(prefix);
    // Numbering starts at 1 even when the bare name is free. Example: "a.b" with prefix "fld_d"
    // gives "fld_da_b1", or "fld_da_b2" if that is taken. With no isTaken the first try is
    // returned.
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!isTaken || !isTaken(name))
            return name;
    }
}

} // namespace

QString DictionaryFieldComponentName(const QString &fieldName, const NameTaken &isTaken)
{
    return componentName(QStringLiteral("fld_d"), fieldName, false, isTaken);
}

QString RegisterFieldComponentName(const QString &fieldName, const NameTaken &isTaken)
{
    return componentName(QStringLiteral("fld_r"), fieldName, true, isTaken);
}
