/*
 * Builds the lending edit form and wires its checks. The item lookup gets a condition appended to
 * its statement that limits it to available items of the category chosen in cbCat. A save is held
 * back when the return day lies before the lending day. A save the database refuses because the
 * item is already given out is shown as a warning instead of the base error text.
 */
#include "f_OutEdit.h"

#include "Lending.h"
#include "edit/DictionaryLookup.h"
#include "edit/EditController.h"
#include "edit/Editors.h"
#include "platform/db/DbError.h"
#include "platform/messages/Messages.h"

#include <QToolButton>

TFormOutEdit::TFormOutEdit(QWidget *parent)
    : THomeEditForm(QStringLiteral("Местонахождение редактирование"), parent)
{
    setObjectName(QStringLiteral("FormOutEdit"));
    cbCat = AddLookup(QStringLiteral("Категория"), QStringLiteral("cbCat"), QString(),
                      TSortMode::smNone);
    cbObject_ID = AddLookup(QStringLiteral("Содержание"), QStringLiteral("cbObject_ID"), QString(),
                            TSortMode::smNone);
    cbPeople_ID = AddLookup(QStringLiteral("Человек"), QStringLiteral("cbPeople_ID"),
                            QStringLiteral("Люди"), TSortMode::smNone);
    // With the browse button hidden, the borrower can be picked only from the lookup's list.
    cbPeople_ID->BrowseButton()->setVisible(false);
    AddSeparator();
    edDateOut = AddDate(QStringLiteral("Отдал"), QStringLiteral("edDateOut"));
    edDatePlan = AddDate(QStringLiteral("Планируемый возврат"), QStringLiteral("edDatePlan"));
    edDateFact = AddDate(QStringLiteral("Фактический возврат"), QStringLiteral("edDateFact"));
    // The kind is put in before the item it governs.
    EditController->DataLinkDefs = {
        QStringLiteral("DateOut;edDateOut"),   QStringLiteral("DatePlan;edDatePlan"),
        QStringLiteral("DateFact;edDateFact"), QStringLiteral("People_ID;cbPeople_ID"),
        QStringLiteral("Cat;cbCat"),           QStringLiteral("Object_ID;cbObject_ID")};
    // The handler reads cbCat when the lookup builds its statement, so the items offered follow
    // the category chosen at that moment.
    cbObject_ID->OnGetSQL = [this](TDictionaryLookup *sender, QString &sql) {
        cbObject_IDGetSQL(sender, sql);
    };
    EditController->OnCheckValues = [this](db::Query *, bool &apply) {
        EditControllerCheckValues(apply);
    };
}

void TFormOutEdit::cbObject_IDGetSQL(TDictionaryLookup *, QString &sql)
{
    sql += home::AvailableItemsCondition(cbCat->KeyValue());
}

void TFormOutEdit::EditControllerCheckValues(bool &apply)
{
    if (home::ReturnBeforeOut(edDateOut->Value(), edDateFact->Value())) {
        ShowWarning(home::ReturnBeforeOutMessage());
        // Clearing apply stops the save, and the warning tells why.
        apply = false;
    }
}

void TFormOutEdit::ShowSaveError(const db::DbError &error)
{
    if (home::IsAlreadyGivenError(error))
        ShowWarning(home::AlreadyGivenMessage());
    else
        THomeEditForm::ShowSaveError(error);
}
