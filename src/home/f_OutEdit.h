#pragma once
#include "HomeEditForm.h"

// A lending row: the item (its kind first, then one of the items of that kind that are not
// out), the borrower and the three days. A return day before the lending day is refused.
class TFormOutEdit : public THomeEditForm {
    Q_OBJECT
public:
    explicit TFormOutEdit(QWidget *parent = nullptr);
    TDictionaryLookup *cbCat;
    TDictionaryLookup *cbObject_ID;
    TDictionaryLookup *cbPeople_ID;
    TDateTimeEditor *edDateOut;
    TDateTimeEditor *edDatePlan;
    TDateTimeEditor *edDateFact;

protected:
    // An item lent meanwhile elsewhere (another window, another user) is refused in the
    // catalogue's own words; the form keeps its values.
    void ShowSaveError(const db::DbError &error) override;

private:
    void cbObject_IDGetSQL(TDictionaryLookup *sender, QString &sql);
    void EditControllerCheckValues(bool &apply);
};
