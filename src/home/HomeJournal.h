#pragma once
#include "browse/f_RegisterBrowser.h"
#include "widgets/ICellStyler.h"

#include <memory>

class QDialog;
class TItemLendingActions;

namespace home {
struct TJournalDesign;
// The designed edit form of a journal, by its class name; null for an unknown one.
QDialog *CreateJournalEditForm(const QString &editFormClass);
} // namespace home

// A journal window of the home catalogue: the register opened with its link ids as fields,
// the designed columns, sort and hidden actions, and the designed edit form.
class THomeJournal : public TFormRegisterBrowser {
    Q_OBJECT
public:
    THomeJournal(const QString &formClass, QWidget *parent = nullptr);
    const home::TJournalDesign &Design() const { return *m_design; }
    // Reopening brings the register's own field captions back: the design is laid on again.
    void Refresh() override;

protected:
    void showEvent(QShowEvent *event) override;
    void ApplyDesign();

private:
    const home::TJournalDesign *m_design;
    bool m_shown = false;
    bool m_designSorted = false;
};

// An item journal: lent rows coloured, give (F9) and take back (F10) first on the toolbar.
class THomeItemJournal : public THomeJournal {
    Q_OBJECT
public:
    THomeItemJournal(const QString &formClass, QWidget *parent = nullptr);
    ~THomeItemJournal() override;
    void UpdateCustomActions() override;
    TItemLendingActions *Lending = nullptr;

private:
    std::unique_ptr<widgets::ICellStyler> m_styler;
};
