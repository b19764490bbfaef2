/*
 * Builds a dictionary's meta tree from the catalogue tables and opens its browse statement. Load
 * wraps LoadTree, which finds the table by caption under the user's rights and loads its columns
 * from one shared column query. It then loads the tables of the selectors and links with their
 * columns, and finally the rights constraints. OpenQuery runs the browse statement with a
 * condition, sets the update properties through SetUpdateProperties, and hides, captions and
 * orders the fields from the tree. The three queries, the main table and the constraints live in
 * the object and share its connection.
 */
#include "Dictionary.h"

#include "meta/DictionarySql.h"
#include "meta/FieldNaming.h"
#include "meta/MetaRow.h"
#include "meta/SqlText.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"

namespace {

std::unique_ptr<db::Query> catalogueQuery()
{
    auto query = std::make_unique<db::Query>();
    query->setParamCheck(false);
    return query;
}

// Visits every row of an open query; the loop ends with the rows, whatever the data.
template <class F> void forEachRow(db::Query &query, F visit)
{
    for (query.first(); !query.eof(); query.next())
        visit();
}

bool isWordChar(QChar c)
{
    // Letters, digits and underscore; tells the word "where" apart from a longer word starting
    // with it.
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

TDictionary::TDictionary(db::Connection *connection)
    : ResultQuery(catalogueQuery()), CatalogueQuery(catalogueQuery()),
      ColumnQuery(catalogueQuery()),
      HiddenFields({QStringLiteral("ID"), QStringLiteral("PARENT_ID"), QStringLiteral("DEL"),
                    QStringLiteral("EDITOR"), QStringLiteral("DATEEDIT"), QStringLiteral("CREATOR"),
                    QStringLiteral("DATECREATE")})
{
    // Passes the connection to all three queries and the constraints right after they are built.
    SetConnection(connection);
}

TDictionary::~TDictionary() = default;

void TDictionary::SetConnection(db::Connection *connection)
{
    Connection = connection;
    ResultQuery->setConnection(connection);
    CatalogueQuery->setConnection(connection);
    ColumnQuery->setConnection(connection);
    Constraints.SetConnection(connection);
}

QString TDictionary::GetSQL(bool history) const
{
    return DictionarySQL(MainTable.get(), history);
}

void TDictionary::Load(const QString &caption)
{
    WaitCursor wait;
    try {
        LoadTree(caption);
    } catch (...) {
        // OnLoad is raised even when loading throws, before the exception goes on.
        if (OnLoad)
            OnLoad(this);
        throw;
    }
    if (OnLoad)
        OnLoad(this);
}

namespace {
// Catalogue rows in the order they were made, on every engine: the links, selectors and
// aliases follow it, and a server's plan gives no order of its own.
const QString CatalogueOrder = QStringLiteral(" order by o.id");
} // namespace

void TDictionary::LoadTree(const QString &caption)
{
    // Reset first, so any early return or throw leaves MainTable null.
    MainTable.reset();
    const QString user = QString::number(UserId);

    // The user's own rights row only: a row of another user must not hide the dictionary.
    CatalogueQuery->close();
    // The caption and user id are spliced into the text. The caption is trimmed and quoted with
    // QuoteLiteral to match the trimmed LocalName.
    CatalogueQuery->setSql(
        QStringLiteral(
            " select o.*, t.*,  2 AS [Level],  u.IsAdmin from (((_objects AS o "
            " inner join _tables AS t on o.id = t.object_id) "
            " left join _Right_Objects AS ro on (ro.object_id = o.id and ro.user_id = ") +
        user +
        QStringLiteral(")) "
                       " left join _users AS u on u.id <> -o.id) where o.Del = 0 and "
                       "LTrim(RTrim(LocalName)) = ") +
        QuoteLiteral(caption.trimmed()) + QStringLiteral(" and (user_id = ") + user +
        QStringLiteral(" or user_id is null) and u.id = ") + user);
    CatalogueQuery->open();
    if (CatalogueQuery->isEmpty()) {
        CatalogueQuery->close();
        ShowWarning(QStringLiteral("Справочник не найден"));
        return;
    }
    CatalogueQuery->first();
    const bool isAdmin = CatalogueQuery->fieldByName(QStringLiteral("IsAdmin")).asBoolean();
    // Only the first row is read: an administrator passes, and anyone else needs a Level of at
    // least 1.
    if (!isAdmin && CatalogueQuery->fieldByName(QStringLiteral("Level")).asInteger() < 1) {
        CatalogueQuery->close();
        ShowWarning(QStringLiteral("У вас нет прав на просмотр:") + CRLF + caption);
        return;
    }

    MainTable = std::make_unique<TMetaTable>();
    MainTable->LoadFromDataSet(QueryRow(*CatalogueQuery));
    // Alias 0 is the main table's; counter hands 1, 2, ... to every other table in the order it is
    // loaded.
    MainTable->Alias = TableAlias(0);
    int counter = 1;

    const QString id = QString::number(MainTable->Id);
    ColumnQuery->close();
    // One statement fetches the columns of the main table, of the tables its plain links point to
    // and of the tables its selectors list. It stays open while every LoadColumns call below picks
    // its table's rows out of it by parent id.
    ColumnQuery->setSql(
        QStringLiteral(
            " select o.*, c.IsInner, c.IsCustom, Ord, c.Required, c.ConstraintByColumn, ") +
        CRLF +
        QStringLiteral(" c.IsSelector, c.IsCalc, c.IsLink, c.CalcSQL, c.Link_Table_ID, "
                       "c.Selector_ID, true AS Visible ") +
        CRLF + QStringLiteral(" from _objects AS o ") + CRLF +
        QStringLiteral(" inner join _columns AS c on o.id = c.object_id ") + CRLF +
        QStringLiteral(" where o.Del = 0 and (o.Parent_id = ") + id +
        QStringLiteral(" or o.Parent_ID in ") + CRLF +
        QStringLiteral(" (select Link_Table_id from _objects AS o ") + CRLF +
        QStringLiteral(" inner join _columns c on o.id = c.object_id ") + CRLF +
        QStringLiteral(" where parent_id = ") + id +
        QStringLiteral(" and c.IsLink = -1 and c.Selector_id is NULL) OR ") + CRLF +
        QStringLiteral(" (o.Parent_id = ") + id + QStringLiteral(" or o.Parent_ID in ") + CRLF +
        QStringLiteral(" (select st.Table_id from ((_objects AS o ") + CRLF +
        QStringLiteral(" inner join _columns AS c on o.id = c.object_id) ") + CRLF +
        QStringLiteral(" inner join _SelectorsTables AS st on st.Selector_id = o.id) ") + CRLF +
        QStringLiteral(" inner join _objects AS ot on (ot.id = st.Table_id and ot.Del= 0) ") +
        CRLF + QStringLiteral(" where o.parent_id = ") + id +
        QStringLiteral(" and c.IsSelector = -1))) ") + CatalogueOrder);
    ColumnQuery->open();
    LoadColumns(MainTable.get());
    // The main table's catalogue row has been read, so the query is free for the selectors'
    // tables.
    CatalogueQuery->close();

    for (TMetaSelector *selector : MainTable->Selectors) {
        CatalogueQuery->setSql(QStringLiteral("select * from _objects o  join _tables t on o.id = "
                                              "t.object_id  where o.ID in (select Table_id from "
                                              "_SelectorsTables where Selector_id = ") +
                               QString::number(selector->Id) + QStringLiteral(")") +
                               CatalogueOrder);
        CatalogueQuery->open();
        forEachRow(*CatalogueQuery, [&] {
            // Each table a selector lists becomes one of its tables with the next alias.
            TMetaTable *table = selector->AddTable();
            table->LoadFromDataSet(QueryRow(*CatalogueQuery));
            table->Alias = TableAlias(counter);
            LoadColumns(table);
            ++counter;
        });
        CatalogueQuery->close();
    }

    CatalogueQuery->setSqlLines(
        {QStringLiteral("select * from _objects AS o "),
         QStringLiteral(" inner join _tables AS t on o.id = t.object_id "),
         QStringLiteral("where o.id in"),
         QStringLiteral("\t(select Link_table_id from _objects as o "),
         QStringLiteral("   inner join _columns as c on o.id = c.object_id"),
         QStringLiteral(" where o.parent_id = ") + id + QStringLiteral(" and c.IsLink = -1)") +
             CatalogueOrder});
    CatalogueQuery->open();
    // The link tables' rows are fetched once and rescanned for each plain link to find its table
    // by id.
    for (TMetaLink *link : MainTable->Links) {
        // Links with neither a selector nor a table id are left alone.
        if (link->SelectorId == 0 && link->LinkTableId != 0) {
            forEachRow(*CatalogueQuery, [&] {
                // A deleted table gets no link table: no join and no caption for the link.
                if (CatalogueQuery->fieldByName(QStringLiteral("id")).asInteger() !=
                        link->LinkTableId ||
                    CatalogueQuery->fieldByName(QStringLiteral("Del")).asBoolean())
                    return;
                TMetaTable *table = link->CreateLinkTable();
                table->LoadFromDataSet(QueryRow(*CatalogueQuery));
                table->Alias = TableAlias(counter);
                LoadColumns(table);
                ++counter;
            });
        } else if (link->SelectorId != 0) {
            // A selector link is bound to the selector of the same id; if several match, the last
            // one wins.
            for (TMetaSelector *selector : MainTable->Selectors)
                if (selector->Id == link->SelectorId)
                    link->Selector = selector;
        }
    }
    CatalogueQuery->close();

    // Rights constraints are loaded for the main table's object and this user, without collecting
    // row ids.
    Constraints.RightsObjectId = MainTable->Id;
    Constraints.CollectRowIds = false;
    Constraints.UserId = UserId;
    Constraints.LoadForObject();
}

void TDictionary::LoadColumns(TMetaTable *table)
{
    forEachRow(*ColumnQuery, [&] {
        // Rows of other tables in the shared result are skipped; each call scans the whole result.
        if (ColumnQuery->fieldByName(QStringLiteral("parent_id")).asInteger() != table->Id)
            return;
        // The statement selects every column as visible; its "true" arrives as -1 here,
        // which the integer reading of Visible would take for false.
        table->AddFromDataSet(QueryRow(*ColumnQuery))->Visible = true;
    });
}

QString WithoutLeadingWhere(const QString &condition)
{
    // Example: "  WHERE a = 1" gives "   a = 1" with the leading blanks kept. "whereabouts = 1",
    // an empty condition and one not starting with where come back unchanged.
    qsizetype at = 0;
    while (at < condition.size() && condition.at(at).isSpace())
        ++at;
    const QLatin1StringView where("where");
    if (condition.mid(at, where.size()).compare(where, Qt::CaseInsensitive) != 0)
        return condition;
    const qsizetype after = at + where.size();
    // A word character after "where" means a longer name, which is kept.
    if (after < condition.size() && isWordChar(condition.at(after)))
        return condition;
    return condition.left(at) + condition.mid(after);
}

void SetUpdateProperties(db::Query &query, const QString &statement, const QString &tableName,
                         const QString &aliasSQL)
{
    qsizetype marker = statement.indexOf(WhereFilterMarker);
    // A designed list statement ends in the list marker's "where 1 = 1" instead.
    if (marker < 0)
        marker = statement.indexOf(QStringLiteral("/*Filter*/"));
    query.setDynamicProperty(QStringLiteral("Unique Table"), tableName);
    query.setDynamicProperty(QStringLiteral("Update Criteria"), QStringLiteral("0"));
    // The resync statement is the statement up to the marker, or the whole statement when neither
    // marker is found, followed by a where on the id; alias A gives "... where A.id = ?".
    query.setDynamicProperty(QStringLiteral("Resync Command"),
                             (marker >= 0 ? statement.left(marker) : statement) +
                                 QStringLiteral(" where ") + aliasSQL + QStringLiteral(".id = ?"));
    query.setDynamicProperty(QStringLiteral("Update Resync"), QStringLiteral("15"));
}

db::Query *TDictionary::OpenQuery(const QString &condition, bool history)
{
    ResultQuery->close();
    QString text = GetSQL(history);
    // The condition extends the browse statement's own where clause through " and ".
    if (!condition.isEmpty())
        text += QStringLiteral(" and ") + WithoutLeadingWhere(condition);
    ResultQuery->setSql(text);
    try {
        ResultQuery->open();
    } catch (const db::DbError &error) {
        // A catalogue expression the engine rejects: say which statement it was.
        throw db::DbError(error.message() + CRLF + text);
    }
    // Without a main table the query opens with no update properties.
    if (MainTable)
        SetUpdateProperties(*ResultQuery, text, MainTable->Name, MainTable->GetAliasSQL());
    ArrangeFields(*ResultQuery);
    // The query stays owned by the dictionary; the pointer lives as long as ResultQuery does.
    return ResultQuery.get();
}

void TDictionary::ArrangeFields(db::Query &query) const
{
    QList<OrderedField> ordered;
    QList<db::Field *> fields;
    // Field pointers are collected first; positions change only at the end.
    for (int i = 0; i < query.fieldCount(); ++i)
        fields.append(&query.field(i));
    for (db::Field *field : fields) {
        const QString name = field->name();
        if (HiddenFields.contains(name, Qt::CaseInsensitive))
            field->setVisible(false);
        // A field is matched to its meta column by its name with the info suffix removed, so a
        // link's own field and its info field reach the same column.
        TMetaColumn *column = MainTable ? MainTable->FindByName(WithoutInfoSuffix(name)) : nullptr;
        if (column) {
            InsertByOrd(ordered, name, column);
            // Link and selector fields are hidden, but one whose name holds the info suffix is
            // made visible again below.
            if (dynamic_cast<TMetaLink *>(column) || dynamic_cast<TMetaSelector *>(column))
                field->setVisible(false);
            if (!column->LocalName.isEmpty())
                field->setDisplayLabel(column->LocalName);
            if (name.contains(InfoSuffix))
                field->setVisible(true);
            continue;
        }
        static const QList<std::pair<QString, QString>> systemCaptions = {
            {QStringLiteral("DateCreate@SYS"), QStringLiteral("Дата создания")},
            {QStringLiteral("DateEdit@SYS"), QStringLiteral("Дата изменения")},
            {QStringLiteral("Creator@SYS"), QStringLiteral("Создал")},
            {QStringLiteral("Editor@SYS"), QStringLiteral("Изменил")}};
        // A field with no meta column is shown only if it is one of the four system fields, under
        // its Russian caption; all others are hidden.
        bool system = false;
        for (const auto &[fieldName, caption] : systemCaptions) {
            if (name.compare(fieldName, Qt::CaseInsensitive) == 0) {
                field->setDisplayLabel(caption);
                system = true;
            }
        }
        if (!system)
            field->setVisible(false);
    }
    // Fields with meta columns take positions 0, 1, ... in ordered's sequence.
    for (qsizetype i = 0; i < ordered.size(); ++i)
        query.setFieldPosition(query.fieldByName(ordered.at(i).fieldName), int(i));
}
