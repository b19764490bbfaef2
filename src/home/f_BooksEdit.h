#pragma once
#include "HomeEditForm.h"

// A book: its category, title, author and notes; the publisher and any other visible column
// get generated editors on the second page.
class TFormBooksEdit : public THomeEditForm {
    Q_OBJECT
public:
    explicit TFormBooksEdit(QWidget *parent = nullptr);
    TDictionaryLookup *cbID_Category;
    QLineEdit *edName;
    QLineEdit *edAutor;
    QPlainTextEdit *edDopInfo;
};
