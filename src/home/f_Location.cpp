/*
 * Lending journal form that hooks a lending cell styler onto its dataset and notifies the shared
 * lending-events object after each add, edit, delete and refresh. The notice is sent only once the
 * base journal step has returned, so a step that throws sends none.
 */
#include "f_Location.h"

#include "JournalStyles.h"
#include "Lending.h"
#include "LendingEvents.h"
#include "platform/db/DbError.h"
#include "platform/messages/Messages.h"
#include "widgets/DatasetModel.h"

TFormLocation::TFormLocation(QWidget *parent)
    : THomeJournal(QStringLiteral("TFormLocation"), parent)
{
    if (Dataset()) {
        m_styler = std::make_unique<home::TLendingJournalStyler>(Dataset());
        Dataset()->setCellStyler(m_styler.get());
    }
}

TFormLocation::~TFormLocation()
{
    // The dataset was given only the styler's raw pointer, and m_styler is destroyed after this
    // body, so the dataset must be unhooked first.
    if (Dataset())
        Dataset()->setCellStyler(nullptr);
}

void TFormLocation::ShowDataError(const db::DbError &error)
{
    if (home::IsAlreadyGivenError(error))
        ShowWarning(home::AlreadyGivenMessage());
    else
        THomeJournal::ShowDataError(error);
}

void TFormLocation::AddRecord()
{
    THomeJournal::AddRecord();
    TLendingEvents::instance().notify();
}

void TFormLocation::EditRecord()
{
    THomeJournal::EditRecord();
    TLendingEvents::instance().notify();
}

void TFormLocation::DeleteRecord()
{
    THomeJournal::DeleteRecord();
    TLendingEvents::instance().notify();
}

void TFormLocation::Refresh()
{
    THomeJournal::Refresh();
    TLendingEvents::instance().notify();
}
