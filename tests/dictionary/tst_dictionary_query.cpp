/*
 * Qt test cases for TDictionaryQuery, each run against a fresh Fixture connection with a bare
 * QObject standing in for the form. SetLocalName with a known caption creates the query's
 * persistent field objects as named children of that form. It also sets the statement, but the
 * query stays closed until SetActive(true). Opening applies captions and formats to the dataset
 * fields and allows edits to be posted. An unknown caption leaves no statement and reports one
 * message. The History flag, set before the caption, makes the statement read from the history
 * table.
 */
#include "DictionaryFixture.h"
#include "TestRunner.h"
#include "dictionary/DictionaryQuery.h"

#include <QtTest>

using dicttest::Fixture;

class TestDictionaryQuery : public QObject {
    Q_OBJECT
private slots:
    // Checks the default options, then that a caption yields the dictionary's non-history
    // statement and field objects while the query stays closed.
    void captionBuildsPersistentFields()
    {
        Fixture f;
        QObject form;
        TDictionaryQuery q(&form, f.connection.get());
        q.SetUserId(1);
        QCOMPARE(q.DictionaryOptions, TDictionaryQuery::Options(TDictionaryQuery::doBuildGrid |
                                                                TDictionaryQuery::doRefreshSQL));
        q.SetLocalName(QStringLiteral("Предметы"));
        QCOMPARE(q.sql(), q.Dictionary->GetSQL(false));
        QVERIFY(!q.isOpen());
        // Field objects are looked up on the form by name; the trailing 1 belongs to the first
        // query, since a second query on the same form gets 2.
        QObject *owner = form.findChild<QObject *>(QStringLiteral("fld_dOwner_IDAINF1"));
        QVERIFY(owner);
        auto *ownerField = qobject_cast<TDictionaryField *>(owner);
        QCOMPARE(ownerField->Caption, QStringLiteral("Владелец"));
        QVERIFY(ownerField->Visible);
        auto *price = form.findChild<TDictionaryField *>(QStringLiteral("fld_dPrice1"));
        QVERIFY(price);
        QCOMPARE(price->DisplayFormat, QStringLiteral(",0.00"));
        auto *title = form.findChild<TDictionaryField *>(QStringLiteral("fld_dTitle1"));
        QCOMPARE(title->Size, 100);
        // The id field is hidden but still carries the integer format ",0".
        auto *id = form.findChild<TDictionaryField *>(QStringLiteral("fld_did1"));
        QVERIFY(!id->Visible);
        QCOMPARE(id->DisplayFormat, QStringLiteral(",0"));

        // A second query on the same form takes the next free names.
        TDictionaryQuery other(&form, f.connection.get());
        other.SetUserId(1);
        other.SetLocalName(QStringLiteral("Предметы"));
        QVERIFY(form.findChild<QObject *>(QStringLiteral("fld_dOwner_IDAINF2")));

        // The same caption again changes nothing; a new one replaces the fields.
        const int count = int(q.PersistentFields().size());
        q.SetLocalName(QStringLiteral("Предметы"));
        QCOMPARE(int(q.PersistentFields().size()), count);
        // A different caption deletes the old field objects from the form and creates those of the
        // new dictionary.
        q.SetLocalName(QStringLiteral("Статус человека"));
        QVERIFY(!form.findChild<QObject *>(QStringLiteral("fld_dOwner_IDAINF1")));
        QVERIFY(form.findChild<QObject *>(QStringLiteral("fld_dName1")));
    }

    void openingAppliesFieldsAndMakesItUpdatable()
    {
        Fixture f;
        QObject form;
        TDictionaryQuery q(&form, f.connection.get());
        q.SetUserId(1);
        q.SetLocalName(QStringLiteral("Предметы"));
        q.SetActive(true);
        QVERIFY(q.isOpen());
        QCOMPARE(q.recordCount(), 2);
        // Opening sets the unique table and a resync command keyed on id; the edit below depends
        // on both.
        QCOMPARE(q.dynamicProperty(QStringLiteral("Unique Table")), QStringLiteral("tst_Items"));
        QVERIFY(q.dynamicProperty(QStringLiteral("Resync Command"))
                    .endsWith(QStringLiteral(" where [Table_0].id = ?")));
        QCOMPARE(q.field(0).name(), QStringLiteral("Owner_ID")); // Ord 1 first
        QCOMPARE(q.fieldByName(QStringLiteral("Twice")).displayLabel(), QStringLiteral("Вдвое"));
        QCOMPARE(q.fieldByName(QStringLiteral("Price")).displayFormat(), QStringLiteral(",0.00"));
        // After posting Price 4 on row 2, Twice reads 8.0 (4 × 2), so the post must re-read the
        // row rather than keep the old value.
        QVERIFY(q.locate(2));
        q.edit();
        q.setValue(QStringLiteral("Price"), 4);
        q.post();
        QCOMPARE(q.value(QStringLiteral("Twice")).toDouble(), 8.0);
        q.SetActive(false);
        QVERIFY(!q.isOpen());
    }

    void unknownCaptionLeavesNoStatement()
    {
        Fixture f;
        QObject form;
        TDictionaryQuery q(&form, f.connection.get());
        q.SetUserId(1);
        q.SetLocalName(QStringLiteral("Нет такого"));
        QVERIFY(q.sql().isEmpty());
        QVERIFY(q.PersistentFields().isEmpty());
        // The recorder collects user messages; an unknown caption produces exactly one.
        QCOMPARE(f.recorder.texts(), QStringList({QStringLiteral("Справочник не найден")}));
        // An empty caption clears the query without adding a second message.
        q.SetLocalName(QString());
        QCOMPARE(f.recorder.texts().size(), 1);
    }

    void historyVariant()
    {
        Fixture f;
        QObject form;
        TDictionaryQuery q(&form, f.connection.get());
        q.SetUserId(1);
        // History is set before the caption because the statement is built when SetLocalName runs.
        q.History = true;
        q.SetLocalName(QStringLiteral("Люди"));
        QVERIFY(q.sql().contains(QStringLiteral("[hl_People_History]")));
        QVERIFY(form.findChild<QObject *>(QStringLiteral("fld_dCreatorASYS1")));
        q.SetActive(true);
        QCOMPARE(q.fieldByName(QStringLiteral("Editor@SYS")).displayLabel(),
                 QStringLiteral("Изменил"));
    }
};
LUMBREL_TEST(TestDictionaryQuery)
#include "tst_dictionary_query.moc"
