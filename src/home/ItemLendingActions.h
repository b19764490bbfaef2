#pragma once
#include "Lending.h"

#include <QObject>
#include <functional>

class QAction;

namespace db {
class Query;
}

// Give (F9) and take back (F10) of an item journal, with the pictures of dmHome. The journal
// hands over its query positioned on the current row and the people browser in pick-one
// mode as the borrower chooser, puts the two actions at the start of its toolbar and popup
// menu, and calls UpdateActions whenever it refreshes its own action states.
class TItemLendingActions : public QObject {
    Q_OBJECT
public:
    TItemLendingActions(qint32 kind, QObject *owner);

    qint32 Kind() const { return m_kind; }
    QAction *actGive;
    QAction *actBack;

    std::function<db::Query *()> Journal;
    home::BorrowerChooser ChooseBorrower;
    home::Clock Today; // the lending and return day; the system's date when empty

    void actGiveExecute();
    void actBackExecute();
    void UpdateActions();

signals:
    // Give or take back wrote and the journal re-read its current row.
    void journalRowChanged();

private:
    qint64 CurrentId() const;
    qint32 m_kind;
};
