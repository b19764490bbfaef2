/*
 * Builds the edit form for an item of the other kind: a name text, a type lookup over the "Тип"
 * dictionary sorted ascending, and a notes memo.
 */
#include "f_OtherEdit.h"

#include "edit/EditController.h"

TFormOtherEdit::TFormOtherEdit(QWidget *parent)
    : THomeEditForm(QStringLiteral("Другое редактирование"), parent)
{
    setObjectName(QStringLiteral("FormOtherEdit"));
    edName = AddText(QStringLiteral("Предмет"), QStringLiteral("edName"));
    cbID_TypeOther = AddLookup(QStringLiteral("Тип"), QStringLiteral("cbID_TypeOther"),
                               QStringLiteral("Тип"), TSortMode::smAsc);
    edDopInfo =
        AddMemo(QStringLiteral("Дополнительная информация"), QStringLiteral("edDopInfo"), 150);
    // In each entry the part after ';' repeats the object name given to a control above, so
    // renaming a control means changing it here too.
    EditController->DataLinkDefs = {QStringLiteral("Name;edName"),
                                    QStringLiteral("ID_TypeOther;cbID_TypeOther"),
                                    QStringLiteral("Dop;edDopInfo")};
}
