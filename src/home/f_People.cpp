#include "f_People.h"

#include "JournalDesigns.h"
#include "dictionary/DictionaryQuery.h"
#include "meta/SqlText.h"

TFormPeople *TFormPeople::Create(QWidget *parent)
{
    return TFormBrowser::CreateBrowser<TFormPeople>(QStringLiteral("Люди"), {}, parent);
}

void TFormPeople::Rebuild()
{
    TFormBrowser::Rebuild();
    if (BaseSQL.isEmpty())
        return; // the dictionary is missing or not allowed: nothing to list
    ApplyFieldDesign();
    BaseSQL = home::PeopleListSQL().join(CRLF);
    ApplyRestrictions();
}

// The query's persistent fields take the designed captions and sizes; every field the
// design does not show is hidden.
void TFormPeople::ApplyFieldDesign()
{
    for (TDictionaryField *field : DictionaryQuery->PersistentFields()) {
        field->Visible = false;
        for (const home::TPeopleField &designed : home::PeopleFields()) {
            if (designed.Field.compare(field->FieldName, Qt::CaseInsensitive) != 0)
                continue;
            field->Visible = !designed.Caption.isEmpty();
            if (field->Visible)
                field->Caption = designed.Caption;
            field->Size = designed.Width;
        }
    }
}
