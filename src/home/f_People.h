#pragma once
#include "dictionary/f_Browser.h"

// The people of the home catalogue: the dictionary "Люди", also the borrower chooser of the
// item journals. It lists the people through its own statement: name, address and the
// status by name.
class TFormPeople : public TFormBrowser {
    Q_OBJECT
public:
    explicit TFormPeople(QWidget *parent = nullptr) : TFormBrowser(parent) {}
    // Opened on "Люди".
    static TFormPeople *Create(QWidget *parent = nullptr);
    void Rebuild() override;

private:
    void ApplyFieldDesign();
};
