// Running the register statement and shaping its result fields.
#include "Register.h"

#include "meta/FieldNaming.h"
#include "meta/SqlText.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

namespace {

// The text of a statement as a list of lines gives it back: every line ends with CR LF.
QString asLines(const QString &text)
{
    // An empty text stays empty, so the later emptiness checks still see no statement.
    if (text.isEmpty() || text.endsWith(CRLF))
        return text;
    return text + CRLF;
}

bool isLinkOrSelector(const TMetaColumn *column)
{
    return dynamic_cast<const TMetaLink *>(column) || dynamic_cast<const TMetaSelector *>(column);
}

} // namespace

// Returns the open result query unchanged when the filter equals LastFilter and the query is still
// open. Otherwise it rebuilds in this order: the base statement, then the filter after
// WhereFilterMarker, then the optional grouping, then comment stripping, then open and field
// shaping.
db::Query &TRegister::Execute(const QString &filter, bool selectAll, bool aggregate)
{
    db::Query &q = *ResultQuery;
    if (filter == LastFilter && q.isOpen())
        return q;
    q.close();
    FieldOrder.clear();
    const QString base = BuildSQL(selectAll);
    if (base.isEmpty())
        return q;
    QString text = asLines(base);
    if (!filter.isEmpty()) {
        QString condition = filter;
        // The filter's "where" outside quotes is removed and " AND " is put in front, so "where x
        // = 1" becomes " AND  x = 1".
        const qsizetype where = IndexOfOutsideQuotes(condition, u"where");
        if (where >= 0) {
            condition.remove(where, 5);
            condition.prepend(QStringLiteral(" AND "));
        }
        text = asLines(text + WhereFilterMarker + condition);
    }
    // Grouping wraps the already filtered text, so the filter applies to rows before they are
    // grouped.
    if (aggregate)
        text = BuildAggregate(text);
    text = StripComments(text);
    q.setSql(text);
    if (text.isEmpty())
        return q;
    try {
        q.open();
    } catch (const db::DbError &error) {
        // A catalogue expression the engine rejects: say which statement it was.
        throw db::DbError(error.message() + CRLF + text);
    }
    shapeFields();
    return q;
}

// Known columns are sorted by their order through InsertByOrd, and fields without a column follow
// them in result order in FieldOrder. A visible link or selector field without InfoSuffix is
// hidden and captioned with the column's LocalName. Hidden or unknown fields are hidden and
// captioned by their name.
void TRegister::shapeFields()
{
    db::Query &q = *ResultQuery;
    QList<OrderedField> ordered;
    QStringList unordered;
    for (int i = 0; i < q.fieldCount(); ++i) {
        db::Field &field = q.field(i);
        const QString name = field.name();
        TMetaColumn *object = FindByPath(FieldPath(name));
        if (object)
            ::InsertByOrd(ordered, name, object);
        else
            unordered.append(name);
        QString caption;
        if (object && object->Visible) {
            if (!name.contains(InfoSuffix) && isLinkOrSelector(object)) {
                field.setVisible(false);
                caption = object->LocalName;
            } else {
                field.setVisible(true);
                caption = RegisterColumnCaption(object, MainTable);
            }
        } else {
            field.setVisible(false);
            caption = name;
        }
        field.setDisplayLabel(caption + AggregateCaptionSuffix(name));
    }
    for (const OrderedField &entry : ordered)
        FieldOrder.append(entry.fieldName);
    FieldOrder += unordered;
}
