// Reading meta objects from catalogue rows given by hand.
#include "MetaFixtures.h"
#include "TestRunner.h"
#include "platform/db/DbError.h"

#include <QtTest>

namespace {

// Builds the _objects part of a catalogue row. Parent_ID is null, which reads as 0. The padded
// LocalName and Description show which fields are trimmed.
VariantRow objectRow(qint32 id, const QString &name)
{
    VariantRow row;
    row.set("id", id)
        .set("Parent_ID", QVariant())
        .set("Name", name)
        .set("LocalName", "  " + name + " caption ")
        .set("Description", " as is ");
    return row;
}

// Adds the _tables fields. IsTree is the integer -1 while SelectOnlyChild is a real boolean.
// LineInfo is built from the untrimmed name. NeedPrepare and PrepareSQL are absent, so preparation
// stays off.
VariantRow tableRow(qint32 id, const QString &name)
{
    VariantRow row = objectRow(id, name);
    row.set("IsTree", -1)
        .set("HaveHistory", 0)
        .set("LineInfo", name + ".Family")
        .set("SelectOnlyChild", true);
    return row;
}

// Only Visible is added. Every other column field is absent, which lets the tests see the defaults
// and which loads need more fields.
VariantRow columnRow(qint32 id, const QString &name)
{
    VariantRow row = objectRow(id, name);
    row.set("Visible", true);
    return row;
}

// Reports its own destruction.
struct CountedTable : TMetaRegisterTable {
    explicit CountedTable(bool *freed) : freed(freed) {}
    // Writes through the pointer on destruction, so the flag it points to must outlive the table.
    ~CountedTable() override { *freed = true; }
    bool *freed;
};

} // namespace

class TestMetaRows : public QObject {
    Q_OBJECT
private slots:
    // "  People  caption " loses only its outer blanks, and the inner double blank stays. LineInfo
    // is not trimmed at all, so "  People .Family" keeps the blanks of the raw name.
    void baseFieldsAreTrimmedButNotTheDescription()
    {
        TMetaTable t;
        t.LoadFromDataSet(tableRow(7, "  People "));
        QCOMPARE(t.Id, 7);
        QCOMPARE(t.ParentId, 0);
        QCOMPARE(t.Name, QStringLiteral("People"));
        QCOMPARE(t.LocalName, QStringLiteral("People  caption"));
        QCOMPARE(t.Description, QStringLiteral(" as is "));
        QVERIFY(t.IsTree);
        QVERIFY(!t.HaveHistory);
        QVERIFY(t.SelectOnlyChild);
        QVERIFY(!t.IsNeedPrepare());
        QCOMPARE(t.LineInfo, QStringLiteral("  People .Family"));
    }

    // A bare object row lacks the _tables fields, and a column row lacks the link fields and
    // CalcSQL. Each of these loads throws DbError, while a plain TMetaColumn loads from the same
    // column row.
    void missingRequiredFieldAborts()
    {
        TMetaTable t;
        VariantRow row = objectRow(1, "T");
        QVERIFY_THROWS_EXCEPTION(db::DbError, t.LoadFromDataSet(row));
        TMetaLink link;
        QVERIFY_THROWS_EXCEPTION(db::DbError, link.LoadFromDataSet(columnRow(2, "L")));
        TMetaCalcColumn calc;
        QVERIFY_THROWS_EXCEPTION(db::DbError, calc.LoadFromDataSet(columnRow(3, "C")));
    }

    // Only a boolean true or the integer 1 counts as visible. The integer -1 reads as hidden,
    // although IsTree and Required treat -1 as set.
    void visibleFlag_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("visible");
        QTest::newRow("boolean true") << QVariant(true) << true;
        QTest::newRow("boolean false") << QVariant(false) << false;
        QTest::newRow("integer 1") << QVariant(1) << true;
        QTest::newRow("integer -1") << QVariant(-1) << false;
        QTest::newRow("integer 0") << QVariant(0) << false;
    }
    void visibleFlag()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, visible);
        TMetaColumn c;
        c.LoadFromDataSet(columnRow(1, "C").set("Visible", stored).set("VisibleInFilter", stored));
        QCOMPARE(c.Visible, visible);
        QCOMPARE(c.VisibleInFilter, visible);
    }

    // Values 0 to 3 are stored as they are. Any other value leaves Status at its previous value,
    // here the default 0, and null reads as 0.
    void status_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("status");
        QTest::newRow("0") << QVariant(0) << 0;
        QTest::newRow("1") << QVariant(1) << 1;
        QTest::newRow("2") << QVariant(2) << 2;
        QTest::newRow("3") << QVariant(3) << 3;
        QTest::newRow("5 keeps the previous") << QVariant(5) << 0;
        QTest::newRow("-1 keeps the previous") << QVariant(-1) << 0;
        QTest::newRow("Null reads as 0") << QVariant() << 0;
    }
    void status()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, status);
        TMetaColumn c;
        c.LoadFromDataSet(columnRow(1, "C").set("Status", stored));
        QCOMPARE(int(c.Status), status);
    }

    // Absent optional fields give Ord 0, ConstraintByColumn 0, all flags false, Aggregates 1 and
    // GroupRole 0. Required accepts the integer -1 as set.
    void optionalColumnFields()
    {
        TMetaColumn bare;
        bare.LoadFromDataSet(columnRow(1, "C"));
        QCOMPARE(bare.Ord, 0);
        QCOMPARE(bare.ConstraintByColumn, 0);
        QVERIFY(!bare.Required && !bare.IsCustom && !bare.VisibleInFilter);
        QCOMPARE(int(bare.Aggregates), 1);
        QCOMPARE(int(bare.GroupRole), 0);

        TMetaColumn full;
        full.LoadFromDataSet(columnRow(2, "D")
                                 .set("Ord", 4)
                                 .set("ConstraintByColumn", 9)
                                 .set("Required", -1)
                                 .set("IsCustom", true));
        QCOMPARE(full.Ord, 4);
        QCOMPARE(full.ConstraintByColumn, 9);
        QVERIFY(full.Required);
        QVERIFY(full.IsCustom);
    }

    // Each load first resets the link. It drops the link table made by CreateLinkTable and clears
    // IsInner and CalcSQL when the row lacks them, but keeps Table, the owner. A null Selector_ID
    // or Link_Table_ID reads as 0.
    void linkLoadClearsAndReads()
    {
        TMetaTable owner;
        TMetaLink *link = owner.AddLink();
        TMetaTable *old = link->CreateLinkTable();
        old->Name = "Old";
        link->IsInner = true;
        link->LoadFromDataSet(columnRow(5, "Owner_ID")
                                  .set("Selector_ID", QVariant())
                                  .set("Link_Table_ID", 20)
                                  .set("CalcSQL", "Items.X"));
        QCOMPARE(link->LinkTableId, 20);
        QCOMPARE(link->SelectorId, 0);
        QVERIFY(link->LinkTable == nullptr);
        QVERIFY(!link->IsInner);
        QCOMPARE(link->CalcSQL, QStringLiteral("Items.X"));
        QCOMPARE(link->Table, &owner);

        link->LoadFromDataSet(columnRow(5, "Owner_ID")
                                  .set("Selector_ID", 13)
                                  .set("Link_Table_ID", QVariant())
                                  .set("IsInner", true));
        QCOMPARE(link->SelectorId, 13);
        QCOMPARE(link->LinkTableId, 0);
        QVERIFY(link->IsInner);
        QVERIFY(link->CalcSQL.isEmpty());
    }

    // AddCalcColumn keeps the calculated column in the table's Columns list, in the same place
    // plain columns go.
    void calcColumnReadsItsExpression()
    {
        TMetaTable t;
        TMetaCalcColumn *c = t.AddCalcColumn();
        c->LoadFromDataSet(columnRow(3, "Days").set("CalcSQL", "Date() - T.DateOut"));
        QCOMPARE(c->CalcSQL, QStringLiteral("Date() - T.DateOut"));
        QCOMPARE(t.Columns.count(), 1);
        QCOMPARE(t.Columns.at(0), c);
    }

    // The register table reads its parent table, link column and own register id from the aliased
    // fields, on top of the ordinary table fields.
    void registerTableReadsItsPlace()
    {
        TMetaRegisterTable t;
        t.LoadFromDataSet(tableRow(20, "People")
                              .set("Parent_Table_ID", 1)
                              .set("Link_Column_ID", 12)
                              .set("Reg_Table_ID", 2));
        QCOMPARE(t.ParentTableId, 1);
        QCOMPARE(t.LinkColumnId, 12);
        QCOMPARE(t.RegTableId, 2);
    }

    // The stored name is trimmed before a case-insensitive compare, but the name asked for is not.
    // " Family" therefore misses "Family".
    void findByName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("same") << "Family"
                              << "Family" << true;
        QTest::newRow("any case") << "Family"
                                  << "fAMILY" << true;
        QTest::newRow("stored with blanks") << " Family "
                                            << "FAMILY" << true;
        QTest::newRow("asked with a leading blank") << "Family"
                                                    << " Family" << false;
        QTest::newRow("other") << "Family"
                               << "Name" << false;
    }
    void findByName()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        TMetaTable t;
        t.AddColumn()->Name = stored;
        QCOMPARE(t.FindByName(asked) != nullptr, found);
    }

    // The search tries columns, then links, then selectors. With a link and a selector both named
    // X, the link wins until a column named X is added.
    void findByNameSearchesColumnsThenLinksThenSelectors()
    {
        TMetaTable t;
        TMetaSelector *s = t.AddSelector();
        s->Name = "X";
        TMetaLink *l = t.AddLink();
        l->Name = "X";
        QCOMPARE(t.FindByName("x"), static_cast<TMetaColumn *>(l));
        TMetaColumn *c = t.AddColumn();
        c->Name = "X";
        QCOMPARE(t.FindByName("x"), c);
        s->Name = "Kind_ID";
        QCOMPARE(t.FindByName("kind_id"), static_cast<TMetaColumn *>(s));
    }

    void preparationParameters()
    {
        TMetaTable t;
        t.LoadFromDataSet(tableRow(1, "T")
                              .set("NeedPrepare", true)
                              .set("PrepareSQL", "where Year = /*2004$Year*/ and /*note*/ x = "
                                                 "/*$Month*/ or y = /*1999$Year*/"));
        QVERIFY(t.IsNeedPrepare());
        QCOMPARE(t.Params.count(), 2);
        QCOMPARE(t.Params[0]->Name, QStringLiteral("Year"));
        QCOMPARE(t.Params[0]->DefaultValue, QVariant(QStringLiteral("2004")));
        QCOMPARE(t.Params[0]->Value, QVariant(QStringLiteral("2004")));
        QCOMPARE(t.Params[0]->Marker, QStringLiteral("/*2004$Year*/"));
        QCOMPARE(t.Params[1]->Name, QStringLiteral("Month"));
        QVERIFY(!t.Params[1]->DefaultValue.isValid());
        QCOMPARE(t.Params[1]->AsSQL(), QStringLiteral("NULL"));
        QCOMPARE(t.FindParam("MONTH"), t.Params[1]);
        QVERIFY(t.FindParam("note") == nullptr);
    }

    // Preparation holds only when the flag is set and the text is non-empty. Otherwise PrepareSQL
    // is emptied, even if text was given. An unclosed comment still counts as prepared but yields
    // no parameters.
    void preparationNeedsFlagAndText_data()
    {
        QTest::addColumn<QVariant>("need");
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<int>("params");
        QTest::newRow("both") << QVariant(true) << QVariant("/*$A*/") << true << 1;
        QTest::newRow("last thing in the text")
            << QVariant(-1) << QVariant("x = /*$A*/") << true << 1;
        QTest::newRow("flag off") << QVariant(false) << QVariant("/*$A*/") << false << 0;
        QTest::newRow("empty text") << QVariant(true) << QVariant("") << false << 0;
        QTest::newRow("unclosed comment") << QVariant(true) << QVariant("/*$A") << true << 0;
        QTest::newRow("absent") << QVariant() << QVariant() << false << 0;
    }
    void preparationNeedsFlagAndText()
    {
        QFETCH(QVariant, need);
        QFETCH(QVariant, text);
        QFETCH(bool, prepared);
        QFETCH(int, params);
        VariantRow row = tableRow(1, "T");
        if (need.isValid())
            row.set("NeedPrepare", need).set("PrepareSQL", text);
        TMetaTable t;
        t.LoadFromDataSet(row);
        QCOMPARE(t.IsNeedPrepare(), prepared);
        QCOMPARE(t.PrepareSQL.isEmpty(), !prepared);
        QCOMPARE(t.Params.count(), params);
    }

    // AsSQL writes null as NULL and numbers or numeric text bare, such as "-2.5". Any other text
    // becomes one single-quoted literal with inner quotes doubled, even when it begins with
    // digits.
    void paramValuesReachSqlAsNumbersOrLiterals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("sql");
        QTest::newRow("null") << QVariant() << "NULL";
        QTest::newRow("integer") << QVariant(12) << "12";
        QTest::newRow("number text") << QVariant("2004") << "2004";
        QTest::newRow("decimal text") << QVariant("-2.5") << "-2.5";
        QTest::newRow("text") << QVariant("O'Brien") << "'O''Brien'";
        QTest::newRow("injection")
            << QVariant("1; delete from _users") << "'1; delete from _users'";
    }
    void paramValuesReachSqlAsNumbersOrLiterals()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, sql);
        TMetaParam p;
        p.Value = value;
        QCOMPARE(p.AsSQL(), sql);
    }

    // borrowed is declared outside the block so it outlives main. A link given true owns its table
    // and frees the one it replaces at once. Tables appended to a selector belong to it. Owned
    // tables are freed when main goes, and borrowed ones are not.
    void ownedTablesAreFreedAndBorrowedOnesAreNot()
    {
        bool borrowedFreed = false, ownFreed = false, replacedFreed = false, selectedFreed = false;
        auto borrowed = std::make_unique<CountedTable>(&borrowedFreed);
        {
            TMetaRegisterTable main;
            TMetaLink *link = main.AddLink();
            link->SetLinkTable(borrowed.get(), false);
            TMetaLink *own = main.AddLink();
            own->SetLinkTable(new CountedTable(&replacedFreed), true);
            own->SetLinkTable(new CountedTable(&ownFreed), true);
            QVERIFY(replacedFreed);
            TMetaSelector *s = main.AddSelector();
            auto *selected = new CountedTable(&selectedFreed);
            s->Tables.append(std::unique_ptr<TMetaTable>(selected));
            QVERIFY(!ownFreed && !selectedFreed);
        }
        QVERIFY(ownFreed);
        QVERIFY(selectedFreed);
        QVERIFY(!borrowedFreed);
    }

    void rowsBecomeTheRightKindOfColumn()
    {
        TMetaTable t;
        // Each test row sets the kind flags, a CalcSQL only for calculated rows, a null
        // Selector_ID, and Link_Table_ID 20 only for links.
        auto row = [](qint32 id, const QString &n, bool selector, bool link, bool calc) {
            return columnRow(id, n)
                .set("IsSelector", selector)
                .set("IsLink", link)
                .set("IsCalc", calc)
                .set("CalcSQL", calc ? "T.A + 1" : "")
                .set("Selector_ID", QVariant())
                .set("Link_Table_ID", link ? 20 : 0);
        };
        TMetaColumn *plain = t.AddFromDataSet(row(1, "A", false, false, false));
        TMetaColumn *calc = t.AddFromDataSet(row(2, "B", false, false, true));
        TMetaColumn *link = t.AddFromDataSet(row(3, "C_ID", false, true, false));
        // This row sets both IsSelector and IsLink, and it still becomes a selector, so IsSelector
        // is checked first. Columns ends up holding only the plain and calculated columns.
        TMetaColumn *selector = t.AddFromDataSet(row(4, "K_ID", true, true, false));
        QVERIFY(!dynamic_cast<TMetaCalcColumn *>(plain));
        QCOMPARE(dynamic_cast<TMetaCalcColumn *>(calc)->CalcSQL, QStringLiteral("T.A + 1"));
        QCOMPARE(dynamic_cast<TMetaLink *>(link)->LinkTableId, 20);
        QVERIFY(dynamic_cast<TMetaSelector *>(selector));
        QCOMPARE(t.Columns.items(), (QList<TMetaColumn *>{plain, calc}));
        QCOMPARE(t.Links.count(), 1);
        QCOMPARE(t.Selectors.count(), 1);
        QCOMPARE(selector->Id, 4);
        QCOMPARE(selector->Table, &t);
    }

    // AddSelector sets the selector's Table to the owner, and AddTable sets each new table's
    // OwnerSelector. This lets lookups climb from a selector table back to its owner.
    void selectorTablesKnowTheirSelector()
    {
        TMetaTable main;
        TMetaSelector *s = main.AddSelector();
        QCOMPARE(s->Table, &main);
        QCOMPARE(s->AddTable()->OwnerSelector, s);
        QCOMPARE(s->Tables.count(), 1);
    }
};
LUMBREL_TEST(TestMetaRows)
#include "tst_metarows.moc"
