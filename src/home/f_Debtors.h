#pragma once
#include "Lending.h"
#include "f_ToolWindow.h"

#include <functional>

// "Должники": everyone who holds items past their planned return, the person with the
// oldest planned day first and each person's items together (the user may group by person).
// "Напоминание" copies a reminder for the current row's person (and writes an e-mail when
// their address holds one); Enter or a double click shows the lending row in the lending
// journal.
class TFormDebtors : public THomeToolWindow {
    Q_OBJECT
public:
    explicit TFormDebtors(db::Connection *connection, QWidget *parent = nullptr);
    ~TFormDebtors() override;

    home::Clock Today; // the system's date when empty
    // Shows the lending row with that id in the lending journal.
    std::function<void(qint64 lendingId)> OpenLending;

    void Refresh();
    // The reminder for the current row's person; empty on a group row or without rows.
    QString CurrentReminder() const;
    void Remind();

    QAction *actRefresh;
    QAction *actRemind;
    QAction *actOpenLending;

private:
    QDate today() const;
    qint64 currentValue(const char *field) const;
    void updateActions();
};
