// Path names, id paths, ordering, captions and component names of register columns.
#include "MetaFixtures.h"
#include "TestRunner.h"
#include "meta/FieldNaming.h"
#include "meta/MetaPath.h"

#include <QtTest>

using namespace metafixtures;

namespace {

// Loans (main) -> Item_ID -> Items -> Author_ID -> People; Loans -> Person_ID -> People
// (a second appearance of the same table); Items has a selector Kind_ID over Books.
struct LoansRegister {
    // Owns every register table. The raw pointers below point into it and stay valid as long as
    // the LoansRegister lives.
    OwnedList<TMetaRegisterTable> tables;
    // people and authors are both table 20 "People", but they are separate objects with aliases 2
    // and 3. This makes them two appearances of the same table.
    TMetaRegisterTable *loans, *items, *authors, *people;
    TMetaColumn *dateOut, *title, *authorName, *family, *bookTitle;
    TMetaLink *itemLink, *authorLink, *personLink;
    TMetaSelector *kind;

    // Appends a new table owned by tables and sets its id, name and caption through name. The
    // alias is derived from counter, so each call needs a distinct counter.
    TMetaRegisterTable *add(qint32 id, const QString &tableName, const QString &caption,
                            int counter)
    {
        auto *t = tables.append(std::make_unique<TMetaRegisterTable>());
        name(t, id, tableName, caption);
        t->Alias = TableAlias(counter);
        return t;
    }
    // Adds a visible link on from that points at to without ownership, since tables already owns
    // to. It also sets the three back-references on to (LinkColumn, LinkColumnId, ParentTable)
    // that the upward walks of path and id building follow.
    static TMetaLink *link(TMetaRegisterTable *from, qint32 id, const QString &linkName,
                           const QString &caption, TMetaRegisterTable *to)
    {
        TMetaLink *l = from->AddLink();
        name(l, id, linkName, caption);
        l->Visible = true;
        l->SetLinkTable(to, false);
        to->LinkColumn = l;
        to->LinkColumnId = id;
        to->ParentTable = from;
        return l;
    }

    // The last argument of column is the Ord: DateOut 2, Title 1, Family of authors 3, Family of
    // people 0. Books belongs to the selector Kind_ID through AddTable and has no LinkColumn of
    // its own.
    LoansRegister()
    {
        loans = add(5, "Loans", "Выдачи", 0);
        items = add(30, "Items", "Вещи", 1);
        people = add(20, "People", "Люди", 2);
        authors = add(20, "People", "Люди", 3);
        dateOut = column(loans, 7, "DateOut", 2);
        dateOut->LocalName = "Дата выдачи";
        title = column(items, 15, "Title", 1);
        title->LocalName = "Название";
        authorName = column(authors, 21, "Family", 3);
        authorName->LocalName = "Фамилия";
        family = column(people, 22, "Family", 0);
        family->LocalName = "Фамилия";
        itemLink = link(loans, 12, "Item_ID", "Вещь", items);
        personLink = link(loans, 13, "Person_ID", "Кому", people);
        authorLink = link(items, 16, "Author_ID", "Автор", authors);
        kind = items->AddSelector();
        name(kind, 17, "Kind_ID", "Вид");
        TMetaTable *books = kind->AddTable();
        name(books, 40, "Books", "Книги");
        books->Alias = TableAlias(4);
        bookTitle = column(books, 41, "Title");
        bookTitle->LocalName = "Название";
    }
};

} // namespace

class TestMetaPath : public QObject {
    Q_OBJECT
private slots:
    // GetPathName joins link names from the main table down to the column with '*'. The selector
    // table Books is not reached through a link, so its column's path is just "Title", while its
    // id path still climbs through the selector.
    void pathNames()
    {
        LoansRegister r;
        QCOMPARE(GetPathName(r.dateOut), QStringLiteral("DateOut"));
        QCOMPARE(GetPathName(r.title), QStringLiteral("Item_ID*Title"));
        QCOMPARE(GetPathName(r.authorName), QStringLiteral("Item_ID*Author_ID*Family"));
        QCOMPARE(GetPathName(r.family), QStringLiteral("Person_ID*Family"));
        QCOMPARE(GetPathName(r.kind), QStringLiteral("Item_ID*Kind_ID"));
        QCOMPARE(GetPathName(r.authorLink), QStringLiteral("Item_ID*Author_ID"));
        QCOMPARE(GetPathName(r.bookTitle), QStringLiteral("Title"));
        // The same table twice: different aliases, different paths.
        QVERIFY(r.people->Alias != r.authors->Alias);
        QVERIFY(GetPathName(r.family) != GetPathName(r.authorName));
    }

    // A leading part that names no link is skipped, so "Nothing*DateOut" resolves to DateOut.
    // "Item_ID*DateOut" fails because Items has no DateOut. Names match in any case.
    void findByPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // path name of the result, or "" for none
        QTest::newRow("main column") << "DateOut"
                                     << "DateOut";
        QTest::newRow("any case") << "item_id*AUTHOR_ID*family"
                                  << "Item_ID*Author_ID*Family";
        QTest::newRow("second appearance") << "Person_ID*Family"
                                           << "Person_ID*Family";
        QTest::newRow("link") << "Item_ID"
                              << "Item_ID";
        QTest::newRow("selector") << "Item_ID*Kind_ID"
                                  << "Item_ID*Kind_ID";
        QTest::newRow("part naming no link is ignored") << "Nothing*DateOut"
                                                        << "DateOut";
        QTest::newRow("unknown name") << "Item_ID*DateOut"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    // An empty expected value means FindByPath returned null. A null root also always gives null.
    void findByPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        LoansRegister r;
        TMetaColumn *found = FindByPath(r.loans, path);
        QCOMPARE(found ? GetPathName(found) : QString(), expected);
        QVERIFY(FindByPath(nullptr, path) == nullptr);
    }

    // For these columns FindByPath undoes GetPathName exactly. The selector is returned as the
    // same object, seen through its TMetaColumn base.
    void pathRoundTrip()
    {
        LoansRegister r;
        for (TMetaColumn *c : {r.dateOut, r.title, r.authorName, r.family})
            QCOMPARE(FindByPath(r.loans, GetPathName(c)), c);
        QCOMPARE(FindByPath(r.loans, GetPathName(r.kind)), static_cast<TMetaColumn *>(r.kind));
    }

    // GetIdPath lists ids from the object upward, joined by '.'. Title (15) sits in Items, reached
    // by link 12, giving "15.12". The author's Family gives 21, then link 16, then link 12:
    // "21.16.12". A table starts with its own id, as in "30.12". Selector tables climb through the
    // selector: 41, then 17, then 12.
    void idPaths()
    {
        LoansRegister r;
        QCOMPARE(GetIdPath(r.dateOut), QStringLiteral("7"));
        QCOMPARE(GetIdPath(r.title), QStringLiteral("15.12"));
        QCOMPARE(GetIdPath(r.authorName), QStringLiteral("21.16.12"));
        QCOMPARE(GetIdPath(r.items), QStringLiteral("30.12"));
        QCOMPARE(GetIdPath(r.loans), QStringLiteral("5"));
        QCOMPARE(GetIdPath(r.bookTitle), QStringLiteral("41.17.12"));
        QCOMPARE(GetIdPath(r.kind->Tables.at(0)), QStringLiteral("40.17.12"));
        QVERIFY(GetIdPath(nullptr).isEmpty());
    }

    // The table's LinkColumn is a link on the same table, and ParentTable is never set. Both walks
    // take that one step and stop, giving "Self_ID*C" and "2.3".
    void aTableHungFromItselfEndsTheWalk()
    {
        TMetaRegisterTable t;
        name(&t, 1, "T");
        TMetaColumn *c = column(&t, 2, "C");
        TMetaLink *self = t.AddLink();
        name(self, 3, "Self_ID");
        self->SetLinkTable(&t, false);
        t.LinkColumn = self;
        QCOMPARE(GetPathName(c), QStringLiteral("Self_ID*C"));
        QCOMPARE(GetIdPath(c), QStringLiteral("2.3"));
    }

    // Columns are placed by ascending Ord. Arrivals with Ord 2, 1, 3, 0 end up as family, title,
    // dateOut, authorName.
    void insertByOrd()
    {
        LoansRegister r;
        QList<TMetaColumn *> list;
        for (TMetaColumn *c : {r.dateOut, r.title, r.authorName, r.family})
            InsertByOrd(list, c); // Ord 2, 1, 3, 0
        QCOMPARE(list, (QList<TMetaColumn *>{r.family, r.title, r.dateOut, r.authorName}));
    }

    // Each OrderedField pairs a field name with its column. Two entries with Ord 1 stay in arrival
    // order, and the Ord 0 entry goes in front of both.
    void fieldOrderKeepsArrivalForEqualOrd()
    {
        LoansRegister r;
        r.itemLink->Ord = 1;
        r.personLink->Ord = 1;
        QList<OrderedField> order;
        InsertByOrd(order, "DateOut", r.dateOut);         // 2
        InsertByOrd(order, "Person_ID", r.personLink);    // 1
        InsertByOrd(order, "Item_ID", r.itemLink);        // 1, after Person_ID
        InsertByOrd(order, "Person_ID*Family", r.family); // 0
        QStringList names;
        for (const OrderedField &f : order)
            names << f.fieldName;
        QCOMPARE(names, (QStringList{"Person_ID*Family", "Person_ID", "Item_ID", "DateOut"}));
    }

    // The suffix depends only on the part after '@'. SUM, AVG, MIN, MAX and CNT each add a caption
    // suffix, while INF and names without '@' add nothing.
    void captions_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("plain") << "Item_ID*Title"
                               << "";
        QTest::newRow("info") << "Item_ID*Kind_ID@INF"
                              << "";
        QTest::newRow("sum") << "Days@SUM"
                             << " - сумма";
        QTest::newRow("avg") << "Days@AVG"
                             << " - среднее";
        QTest::newRow("min") << "Days@MIN"
                             << " - минимум";
        QTest::newRow("max") << "Days@MAX"
                             << " - максимум";
        QTest::newRow("count") << "Days@CNT"
                               << " - количество";
    }
    void captions()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, suffix);
        QCOMPARE(AggregateCaptionSuffix(fieldName), suffix);
    }

    // A main-table column shows its own LocalName. A column in a linked table is prefixed with the
    // caption of the nearest link above it, so the author's Family gives "Автор.Фамилия", not a
    // chain through "Вещь". A selector table's column takes the table's LocalName as prefix. With
    // no LinkColumn, only the column's LocalName remains.
    void columnCaptionsFollowTheirTable()
    {
        LoansRegister r;
        QCOMPARE(RegisterColumnCaption(r.dateOut, r.loans), QStringLiteral("Дата выдачи"));
        QCOMPARE(RegisterColumnCaption(r.title, r.loans), QStringLiteral("Вещь.Название"));
        QCOMPARE(RegisterColumnCaption(r.authorName, r.loans), QStringLiteral("Автор.Фамилия"));
        QCOMPARE(RegisterColumnCaption(r.bookTitle, r.loans), QStringLiteral("Книги.Название"));
        r.people->LinkColumn = nullptr; // a link that was not resolved
        QCOMPARE(RegisterColumnCaption(r.family, r.loans), QStringLiteral("Фамилия"));
    }

    // FieldPath drops any '@' suffix, while WithoutInfoSuffix removes only "@INF" and leaves
    // others such as "@SYS".
    void fieldPaths()
    {
        QCOMPARE(FieldPath("Item_ID*Kind_ID@INF"), QStringLiteral("Item_ID*Kind_ID"));
        QCOMPARE(FieldPath("Days@SUM"), QStringLiteral("Days"));
        QCOMPARE(FieldPath("DateOut"), QStringLiteral("DateOut"));
        QCOMPARE(WithoutInfoSuffix("Owner_ID@INF"), QStringLiteral("Owner_ID"));
        QCOMPARE(WithoutInfoSuffix("DateEdit@SYS"), QStringLiteral("DateEdit@SYS"));
    }

    // Names start with "fld_r" for register fields and "fld_d" for dictionary fields. Every '*'
    // and '.' becomes '_', and only the first '@' becomes 'A'. A counter from 1 is appended, and
    // the lowest unused number wins: with "fld_rX2" taken, "X" still gets "fld_rX1".
    void componentNames_data()
    {
        QTest::addColumn<bool>("isRegister");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("register path")
            << true << "Person_ID*Family" << QStringList() << "fld_rPerson_ID_Family1";
        QTest::newRow("register, first taken")
            << true << "Person_ID*Family" << QStringList{"fld_rPerson_ID_Family1"}
            << "fld_rPerson_ID_Family2";
        QTest::newRow("register aggregate")
            << true << "Days@SUM" << QStringList() << "fld_rDaysASUM1";
        QTest::newRow("dictionary caption")
            << false << "Owner_ID@INF" << QStringList() << "fld_dOwner_IDAINF1";
        QTest::newRow("dictionary, first taken")
            << false << "Owner_ID@INF" << QStringList{"fld_dOwner_IDAINF1"} << "fld_dOwner_IDAINF2";
        QTest::newRow("only the first @, every dot")
            << false << "a.b@c@d.e" << QStringList() << "fld_da_bAc@d_e1";
        QTest::newRow("gap is reused") << true << "X" << QStringList{"fld_rX2"} << "fld_rX1";
    }
    void componentNames()
    {
        QFETCH(bool, isRegister);
        QFETCH(QString, fieldName);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        // The NameTaken callback tells the naming functions whether a candidate already exists.
        // Here it just checks the row's list.
        const NameTaken isTaken = [&taken](const QString &n) { return taken.contains(n); };
        QCOMPARE(isRegister ? RegisterFieldComponentName(fieldName, isTaken)
                            : DictionaryFieldComponentName(fieldName, isTaken),
                 expected);
    }
};
LUMBREL_TEST(TestMetaPath)
#include "tst_metapath.moc"
