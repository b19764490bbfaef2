/*
 * Names and keys columns by walking the links between register tables. Each upward walk keeps a
 * set of visited objects, so a catalogue whose links form a loop ends the walk instead of
 * repeating forever.
 */
#include "MetaPath.h"

#include "MetaTable.h"

#include <QSet>

QString GetPathName(const TMetaColumn *column)
{
    if (!column)
        return {};
    QString path = column->Name;
    const TMetaTable *table = column->Table;
    QSet<const TMetaTable *> seen; // a malformed catalogue may hang a table from itself
    // Each step moves to the table that holds the link leading here. The walk ends at a table that
    // is not a register table or has no link column.
    while (auto regTable = dynamic_cast<const TMetaRegisterTable *>(table)) {
        if (!regTable->LinkColumn || seen.contains(regTable))
            break;
        seen.insert(regTable);
        path = regTable->LinkColumn->Name + QLatin1Char('*') + path;
        table = regTable->LinkColumn->Table;
    }
    return path;
}

TMetaColumn *FindByPath(const TMetaTable *mainTable, const QString &path)
{
    if (!mainTable)
        return nullptr;
    const TMetaTable *table = mainTable;
    QString rest = path;
    qsizetype star;
    // Each part before a "*" is matched against the current table's links only, and a matching
    // link without a link table leaves the table unchanged. For "Author_ID*Name", the Author_ID
    // link moves to its link table, and Name is then looked up there.
    while ((star = rest.indexOf(QLatin1Char('*'))) >= 0) {
        const QString part = rest.left(star).toLower();
        for (const TMetaLink *link : table->Links) {
            if (link->Name.toLower() == part) {
                if (link->LinkTable)
                    table = link->LinkTable;
                break;
            }
        }
        rest = rest.mid(star + 1);
    }
    const QString wanted = rest.toLower();
    for (TMetaColumn *column : table->Columns)
        if (column->Name.toLower() == wanted)
            return column;
    for (TMetaLink *link : table->Links)
        if (link->Name.toLower() == wanted)
            return link;
    for (TMetaSelector *selector : table->Selectors)
        if (selector->Name.toLower() == wanted)
            return selector;
    return nullptr;
}

QString GetIdPath(const TMetaObject *object)
{
    if (!object)
        return {};
    QString path = QString::number(object->Id);
    QSet<const TMetaObject *> seen;
    const TMetaObject *current = object;
    // A column steps to its table without adding an id. A table adds the id of its register link,
    // or else of its owner selector, and steps to that column. Column 7, on a table reached
    // through link 12 from a main table with no owner selector, gives "7.12".
    while (current && !seen.contains(current)) {
        seen.insert(current);
        if (auto column = dynamic_cast<const TMetaColumn *>(current)) {
            current = column->Table;
            continue;
        }
        const TMetaColumn *via = nullptr;
        if (auto regTable = dynamic_cast<const TMetaRegisterTable *>(current))
            via = regTable->LinkColumn;
        if (!via) {
            if (auto table = dynamic_cast<const TMetaTable *>(current))
                via = table->OwnerSelector;
        }
        if (!via)
            break;
        path += QLatin1Char('.') + QString::number(via->Id);
        current = via;
    }
    return path;
}

void InsertByOrd(QList<TMetaColumn *> &list, TMetaColumn *column)
{
    // Entries with an equal Ord stay in front of the new one: inserting Ord 3 into 1, 3, 3, 5 puts
    // it at index 3.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i)->Ord > column->Ord) {
            list.insert(i, column);
            return;
        }
    }
    list.append(column);
}
