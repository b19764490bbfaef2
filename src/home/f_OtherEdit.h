#pragma once
#include "HomeEditForm.h"

// Any other thing: what it is, its type and notes.
class TFormOtherEdit : public THomeEditForm {
    Q_OBJECT
public:
    explicit TFormOtherEdit(QWidget *parent = nullptr);
    QLineEdit *edName;
    TDictionaryLookup *cbID_TypeOther;
    QPlainTextEdit *edDopInfo;
};
