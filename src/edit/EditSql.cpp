/*
 * Turns editor values and lookup settings into SQL text, and formats the refusals shown to the
 * user. SQLLiteral makes a literal from one value, UniqueCountSQL counts live rows repeating a set
 * of literals, and LookupListSQL assembles a lookup's list statement from its parts.
 */
#include "EditSql.h"

#include "meta/SqlText.h"
#include "platform/db/JetDate.h"

#include <QDateTime>
#include <QLocale>

QString SQLLiteral(const QVariant &value)
{
    // Null and unsupported types give an empty string, which the callers treat as no term at all.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Float:
        // A float is rounded to a whole number: 2.6 gives "3"; a double keeps its shortest exact
        // digits with a point.
        return QString::number(qRound64(value.toFloat()));
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
            .replace(QLatin1Char(','), QLatin1Char('.'));
    case QMetaType::QDateTime:
        return db::AccessDateLiteral(value.toDateTime());
    case QMetaType::QDate:
        // A date without a time is taken at midnight.
        return db::AccessDateLiteral(value.toDate().startOfDay());
    case QMetaType::QString:
        return QuoteLiteral(value.toString());
    default:
        return {};
    }
}

QString UniqueCountSQL(const QString &tableName, const QList<TUniqueTerm> &terms, qint64 editedId)
{
    QString sql = QStringLiteral("select count(*) as cnt from ") + QuoteName(tableName) +
                  QStringLiteral(" where [Del] = 0 ");
    // used counts the terms that have a literal; with none the result is empty, so the caller
    // skips the rule rather than count every live row.
    int used = 0;
    for (const TUniqueTerm &term : terms) {
        if (term.Literal.isEmpty())
            continue;
        sql += QStringLiteral(" and (") + QuoteName(term.ColumnName) + QStringLiteral(" = ") +
               term.Literal + QLatin1Char(')');
        ++used;
    }
    if (used == 0)
        return {};
    if (editedId >= 0)
        sql += QStringLiteral(" and [id] <> ") + QString::number(editedId);
    return sql;
}

QString RequiredMessage(const QString &localName)
{
    return QStringLiteral("Заполните поле \"") + localName + QStringLiteral("\"!");
}

QString UniqueMessage(const QStringList &localNames)
{
    QString text = QStringLiteral("Уже существует строка с данными значениями следующих полей: ");
    for (const QString &name : localNames)
        text += CRLF + name;
    return text;
}

QString TooLongMessage(const QString &localName, int size, int length)
{
    return QStringLiteral("Поле \"%1\" вмещает не более %2 символов, введено %3.")
        .arg(localName)
        .arg(size)
        .arg(length);
}

QString NotANumberMessage(const QString &localName)
{
    return QStringLiteral("В поле \"%1\" должно быть число.").arg(localName);
}

QString BadDateMessage(const QString &localName)
{
    return QStringLiteral("В поле \"%1\" указана несуществующая дата.").arg(localName);
}

QString NulCharacterMessage(const QString &localName)
{
    return QStringLiteral("Поле \"%1\" содержит недопустимый символ с кодом 0. Удалите его.")
        .arg(localName);
}

QString LookupListSQL(const TLookupSqlParts &parts, const std::function<void(QString &)> &onGetSQL)
{
    QStringList lines = parts.SQL;
    if (parts.ListEmpty)
        lines << QStringLiteral(" and 1 = 0");
    if (!parts.RowCondition.isEmpty())
        lines << parts.RowCondition;
    // The constraint subquery is added only when both the column id and the value are set.
    if (parts.ConstraintColumnID != -1 && parts.ConstraintValue != -1) {
        lines << QStringLiteral(" and id in (select column_id from _ConstraintByColumn cc")
              << QStringLiteral(" where object_id = ") + QString::number(parts.ConstraintColumnID)
              << QStringLiteral(" and Source_column_id = ") +
                     QString::number(parts.ConstraintValue) + QLatin1Char(')');
    }
    QString text = lines.join(CRLF);
    // OnGetSQL rewrites the restricted text before the current id's "or" is appended, so that id
    // stays listed whatever the handler does.
    if (onGetSQL)
        onGetSQL(text);
    if (parts.CurrentValue.isValid() && !parts.CurrentValue.isNull())
        text += CRLF + QStringLiteral(" or (id = ") +
                QString::number(parts.CurrentValue.toLongLong()) + QLatin1Char(')');
    // The sort falls back to Name; smNone adds no ordering.
    const QString field = parts.SortField.isEmpty() ? QStringLiteral("Name") : parts.SortField;
    if (parts.SortMode == TSortMode::smAsc)
        text += CRLF + QStringLiteral("order by ") + field;
    else if (parts.SortMode == TSortMode::smDesc)
        text += CRLF + QStringLiteral("order by ") + field + QStringLiteral(" desc");
    // Comments are stripped last, after the handler's text and the ordering are in place.
    return StripComments(text);
}
