/*
 * Shows a window-modal progress dialog that counts from 0 to 100, with the wait cursor active for
 * the object's lifetime. The constructor begins the wait, the destructor ends it, and step turns
 * done/total into a percentage and reports whether the user cancelled.
 */
#include "OutputProgress.h"

#include "platform/messages/Messages.h"

#include <QProgressDialog>

OutputProgress::OutputProgress(const QString &text, QWidget *parent)
    : m_dialog(std::make_unique<QProgressDialog>(text, QStringLiteral("Отмена"), 0, 100, parent))
{
    m_dialog->setWindowModality(Qt::WindowModal);
    // The dialog appears only if the work lasts longer than 700 ms.
    m_dialog->setMinimumDuration(700);
    // With auto reset and auto close off, the dialog stays open at 100% until the object is
    // destroyed.
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setValue(0);
    messages().beginWait();
}

OutputProgress::~OutputProgress()
{
    messages().endWait();
}

bool OutputProgress::step(int done, int total)
{
    // The 64-bit product avoids overflow: 3000 of 12000 gives 25. A total of 0 leaves the bar as
    // it is.
    if (total > 0)
        m_dialog->setValue(int(qint64(done) * 100 / total));
    return !m_dialog->wasCanceled();
}
