/*
 * Holds the fixed designs of the journal windows (books, audio, video, other and the lending
 * journal), built once per process, and applies them to open queries. ApplyJournalFields hides
 * every field of a query, then captions and shows only the designed columns, reporting those the
 * query lacks. SortFields orders a design's sorted columns by SortIndex. The people window's list
 * statement and field captions are kept here too. Names and captions are UTF-8 literals turned
 * into QString through s.
 */
#include "JournalDesigns.h"

#include <QMap>

#include "Lending.h"
#include "platform/db/Query.h"

namespace home {

namespace {

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Field names such as "ID_Category*Name" pass through unchanged; the defaults leave the column
// unsorted (-1) and show a memo in full (0).
TJournalColumn column(const char *field, const char *caption, int sortIndex = -1, int maxLength = 0)
{
    return {s(field), s(caption), sortIndex, maxLength};
}

TJournalColumn notes()
{
    return column("Dop", "Дополнительная информация", -1, 1024);
}

// The holder column's field name comes from HolderField, the same name the item styler and the
// give/take-back states look up.
TJournalColumn holder()
{
    return {HolderField(), s("На руках"), -1, 0};
}

QStringList itemJournalHiddenActions()
{
    return {QStringLiteral("actBestFit"), QStringLiteral("actFitInTree"),
            QStringLiteral("actGraphByGrid")};
}

QList<TJournalDesign> makeDesigns()
{
    TJournalDesign books;
    books.FormClass = QStringLiteral("TFormBooks");
    books.Register = s("Книги");
    books.Kind = KindBooks;
    books.EditFormClass = QStringLiteral("TFormBooksEdit");
    books.Columns = {column("ID_Category*Name", "Категория", 0),
                     column("Name", "Название", 1),
                     column("Autor", "Автор"),
                     column("Publishers", "Издательство"),
                     notes(),
                     holder()};
    // Only books also hide the history action.
    books.HiddenActions = itemJournalHiddenActions() << QStringLiteral("actHistory");
    books.PickMany = true;
    books.ImagesPanel = true;

    TJournalDesign audio;
    audio.FormClass = QStringLiteral("TFormAudio");
    audio.Register = s("Аудио");
    audio.Kind = KindAudio;
    audio.EditFormClass = QStringLiteral("TFormAudioEdit");
    audio.Columns = {column("category_id*Name", "Категория", 0),
                     column("Solution", "Содержимое", 1), column("ID_TypeAudio*Name", "Тип"),
                     notes(), holder()};
    audio.HiddenActions = itemJournalHiddenActions();

    // Video starts as a copy of audio, keeping its hidden actions and flags, and replaces only its
    // identity and columns; note the category field is spelled "Category_id" here and
    // "category_id" in audio.
    TJournalDesign video = audio;
    video.FormClass = QStringLiteral("TFormVideo");
    video.Register = s("Видео");
    video.Kind = KindVideo;
    video.EditFormClass = QStringLiteral("TFormVideoEdit");
    video.Columns = {column("Category_id*Name", "Категория", 0),
                     column("Solution", "Содержимое", 1), column("ID_TypeVideo*Name", "Тип"),
                     notes(), holder()};

    TJournalDesign other;
    other.FormClass = QStringLiteral("TFormOther");
    other.Register = s("Другое");
    other.Kind = KindOther;
    other.EditFormClass = QStringLiteral("TFormOtherEdit");
    other.Columns = {column("ID_TypeOther*Name", "Тип", 0), column("Name", "Предмет", 1), notes(),
                     holder()};
    other.HiddenActions = itemJournalHiddenActions();

    // The lending journal keeps the default Kind 0 and has no holder column.
    TJournalDesign location;
    location.FormClass = QStringLiteral("TFormLocation");
    location.Register = s("Журнал выдачи");
    location.EditFormClass = QStringLiteral("TFormOutEdit");
    location.Columns = {column("Cat@INF", "Категория", 0),
                        column("Object_ID@INF", "Предмет", 1),
                        column("People_ID*FIO", "Человек.ФИО"),
                        column("People_ID*Adress", "Человек.Адрес"),
                        column("People_ID*Status*Name", "Человек.Статус"),
                        column("DateOut", "Отдал"),
                        column("DatePlan", "Планируемый возврат"),
                        column("DateFact", "Фактический возврат")};
    location.HiddenActions = {QStringLiteral("actGraphByGrid")};
    location.GroupingShown = true;
    location.QuickInfoShown = true;
    location.SearchBarShown = true;

    // JournalDesign returns pointers into the function-static list built from this, so they stay
    // valid for the rest of the run.
    return {books, audio, video, other, location};
}

} // namespace

const QList<TJournalDesign> &JournalDesigns()
{
    static const QList<TJournalDesign> designs = makeDesigns();
    return designs;
}

const TJournalDesign *JournalDesign(const QString &formClass)
{
    for (const TJournalDesign &design : JournalDesigns())
        if (design.FormClass == formClass)
            return &design;
    return nullptr;
}

QStringList ApplyJournalFields(const TJournalDesign &design, db::Query &query)
{
    // Hiding everything first keeps any field the design does not list hidden, even one an earlier
    // call had shown.
    for (int i = 0; i < query.fieldCount(); ++i)
        query.field(i).setVisible(false);
    QStringList missing;
    for (const TJournalColumn &column : design.Columns) {
        db::Field *field = query.findField(column.Field);
        // A designed field the query lacks is collected rather than treated as an error, so the
        // remaining columns are still captioned.
        if (!field) {
            missing << column.Field;
            continue;
        }
        field->setDisplayLabel(column.Caption);
        field->setVisible(true);
    }
    return missing;
}

QStringList PeopleListSQL()
{
    // The status name is cast and defaulted with IsNull, so people without a status still get a
    // Status@INF value; the filter keeps only rows whose Del is 0.
    return {QStringLiteral("select [Table_0].*,"),
            QStringLiteral("  IsNull(cast([Table_1].[Name] as varchar), '')"),
            QStringLiteral(" AS [Status@INF]"),
            QStringLiteral("from [hl_People] AS [Table_0]"),
            QStringLiteral(" left join [hl_Status] AS [Table_1] on [Table_1].id = "
                           "[Table_0].[Status]"),
            QString(),
            QStringLiteral("/*Filter*/ where 1 = 1  and [Table_0].[Del] = 0 ")};
}

const QList<TPeopleField> &PeopleFields()
{
    static const QList<TPeopleField> fields = {{QStringLiteral("FIO"), s("ФИО"), 100},
                                               {QStringLiteral("Adress"), s("Адрес"), 255},
                                               {QStringLiteral("Status"), QString(), 0},
                                               {QStringLiteral("Status@INF"), s("Статус"), 30}};
    return fields;
}

QStringList SortFields(const TJournalDesign &design)
{
    // QMap iterates its keys in ascending order, so books give ["ID_Category*Name", "Name"] for
    // SortIndex 0 and 1; two columns with the same SortIndex keep only the later one.
    QMap<int, QString> sorted;
    for (const TJournalColumn &column : design.Columns)
        if (column.SortIndex >= 0)
            sorted.insert(column.SortIndex, column.Field);
    return sorted.values();
}

} // namespace home
