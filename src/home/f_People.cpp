#include "f_People.h"

TFormPeople *TFormPeople::Create(QWidget *parent)
{
    return TFormBrowser::CreateBrowser<TFormPeople>(QStringLiteral("Люди"), {}, parent);
}
