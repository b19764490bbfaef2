/*
 * Wires the give and take-back actions of one item journal to the lending routines. Each action
 * reads the id of the journal's current row and runs the routine for the kind given at
 * construction. When that routine writes, the action announces the change through the lending
 * events and the journalRowChanged signal. The owner sets Journal, ChooseBorrower and Today after
 * construction; UpdateActions then enables give only on a row with an empty holder and take back
 * only on a row with a filled one.
 */
#include "ItemLendingActions.h"
#include "LendingEvents.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "shell/f_dm_home.h"

#include <QAction>

TItemLendingActions::TItemLendingActions(qint32 kind, QObject *owner) : QObject(owner), m_kind(kind)
{
    setObjectName(QStringLiteral("ItemLendingActions"));
    actGive = new QAction(QStringLiteral("Выдать"), owner);
    actGive->setObjectName(QStringLiteral("actGive"));
    actGive->setShortcut(QKeySequence(Qt::Key_F9));
    actBack = new QAction(QStringLiteral("Вернуть"), owner);
    actBack->setObjectName(QStringLiteral("actBack"));
    actBack->setShortcut(QKeySequence(Qt::Key_F10));
    // Icons come from dmHome's image list when it holds at least two entries (index 0 for give, 1
    // for take back); otherwise they are built from TdmHome's own pictures.
    if (dmHome && dmHome->ilHL.size() > 1) {
        actGive->setIcon(dmHome->ilHL[0]);
        actBack->setIcon(dmHome->ilHL[1]);
    } else {
        actGive->setIcon(QIcon(TdmHome::givePicture()));
        actBack->setIcon(QIcon(TdmHome::takeBackPicture()));
    }
    connect(actGive, &QAction::triggered, this, &TItemLendingActions::actGiveExecute);
    connect(actBack, &QAction::triggered, this, &TItemLendingActions::actBackExecute);
    // Journal is still empty here, so ItemActions gets a null query and both actions start
    // disabled until the owner calls this again.
    UpdateActions();
}

qint64 TItemLendingActions::CurrentId() const
{
    // -1 stands for no usable row: an unset Journal callback, a closed or empty query, a missing
    // id field or a null id.
    db::Query *journal = Journal ? Journal() : nullptr;
    if (!journal || !journal->isOpen() || journal->isEmpty())
        return -1;
    db::Field *id = journal->findField(QStringLiteral("id"));
    return id && !id->isNull() ? id->asInteger() : -1;
}

// A failed give or take back wrote nothing (its transaction is rolled back) and leaves the
// journal's rows as they were; the user is told the engine's reason.
void TItemLendingActions::actGiveExecute()
{
    const qint64 id = CurrentId();
    if (id < 0)
        return;
    try {
        if (home::GiveItem(m_kind, id, Journal(), ChooseBorrower, Today) ==
            home::GiveOutcome::Given) {
            TLendingEvents::instance().notify();
            emit journalRowChanged();
        }
    } catch (const std::exception &error) {
        ShowError(error);
    }
    UpdateActions();
}

void TItemLendingActions::actBackExecute()
{
    const qint64 id = CurrentId();
    if (id < 0)
        return;
    try {
        if (home::TakeBack(m_kind, id, Journal(), Today)) {
            TLendingEvents::instance().notify();
            emit journalRowChanged();
        }
    } catch (const std::exception &error) {
        ShowError(error);
    }
    UpdateActions();
}

void TItemLendingActions::UpdateActions()
{
    const home::ItemActionStates states = home::ItemActions(Journal ? Journal() : nullptr);
    actGive->setEnabled(states.give);
    actBack->setEnabled(states.back);
}
