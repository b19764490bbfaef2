#pragma once
#include "dictionary/f_Browser.h"

// The people of the home catalogue: the dictionary "Люди", also the borrower chooser of the
// item journals.
class TFormPeople : public TFormBrowser {
    Q_OBJECT
public:
    explicit TFormPeople(QWidget *parent = nullptr) : TFormBrowser(parent) {}
    // Opened on "Люди".
    static TFormPeople *Create(QWidget *parent = nullptr);
};
