/*
 * Builds meta trees by hand for the meta tests. name sets an object's id, name and local name,
 * with the local name falling back to the name. column appends a visible column with the given
 * order. ItemsDictionary owns an Items table holding a plain link, a selector over two tables, a
 * link bound to that selector, a calculated column and the linked People table. Each table gets a
 * Table_n alias.
 */
#pragma once
// Hand-built meta trees shared by the meta tests.
#include "meta/MetaTable.h"

#include <QStringList>
#include <memory>

namespace metafixtures {

inline QString lines(const QStringList &list)
{
    // Lines are joined with CRLF, the separator the meta code's generated statements are compared
    // against.
    return list.join(QStringLiteral("\r\n"));
}

inline void name(TMetaObject *object, qint32 id, const QString &name,
                 const QString &localName = QString())
{
    object->Id = id;
    object->Name = name;
    // An empty local name falls back to the name, so captions are never blank.
    object->LocalName = localName.isEmpty() ? name : localName;
}

inline TMetaColumn *column(TMetaTable *table, qint32 id, const QString &columnName, int ord = 0)
{
    TMetaColumn *c = table->AddColumn();
    name(c, id, columnName);
    c->Ord = ord;
    c->Visible = true;
    return c;
}

// Items with a plain link to People, a selector over Books and Disks, a polymorphic link
// and a calculated column, aliased as a dictionary loader would.
struct ItemsDictionary {
    // The tree is owned here; the other members point into it and live as long as items does.
    std::unique_ptr<TMetaTable> items = std::make_unique<TMetaTable>();
    TMetaLink *owner = nullptr;
    TMetaSelector *kind = nullptr;
    TMetaLink *thing = nullptr;
    TMetaCalcColumn *age = nullptr;
    TMetaTable *people = nullptr;

    ItemsDictionary()
    {
        name(items.get(), 10, QStringLiteral("Items"), QStringLiteral("Вещи"));
        items->Alias = QStringLiteral("Table_0");
        column(items.get(), 11, QStringLiteral("Title"));

        owner = items->AddLink();
        name(owner, 12, QStringLiteral("Owner_ID"), QStringLiteral("Владелец"));
        // 20 matches the id given to the People table below, so the link and its table agree.
        owner->LinkTableId = 20;

        kind = items->AddSelector();
        name(kind, 13, QStringLiteral("Kind_ID"), QStringLiteral("Вид"));
        TMetaTable *books = kind->AddTable();
        name(books, 30, QStringLiteral("Books"));
        books->Alias = QStringLiteral("Table_1");
        column(books, 301, QStringLiteral("Title"));
        TMetaTable *disks = kind->AddTable();
        name(disks, 31, QStringLiteral("Disks"));
        disks->Alias = QStringLiteral("Table_2");
        column(disks, 311, QStringLiteral("Caption"));

        thing = items->AddLink();
        name(thing, 14, QStringLiteral("Thing_ID"), QStringLiteral("Вещь"));
        // The link gets both the selector's id and the pointer to it, so lookups by either find
        // the same selector.
        thing->SelectorId = kind->Id;
        thing->Selector = kind;

        age = items->AddCalcColumn();
        name(age, 15, QStringLiteral("Age"), QStringLiteral("Возраст"));
        age->CalcSQL = QStringLiteral("Year(Date()) - Items.Year");

        // The People table is made through the owner link, so it hangs under that link. Its id of
        // 20 is set just after.
        people = owner->CreateLinkTable();
        name(people, 20, QStringLiteral("People"));
        people->LineInfo = QStringLiteral("People.Family");
        people->Alias = QStringLiteral("Table_3");
        column(people, 21, QStringLiteral("Family"));
    }
};

} // namespace metafixtures
