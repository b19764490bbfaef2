#include "DialogRunner.h"

#include <QDialog>

namespace {

DialogHandler &handler()
{
    static DialogHandler installed;
    return installed;
}

} // namespace

int runDialog(QDialog &dialog)
{
    // A copy, so that a handler may replace itself while it runs.
    if (DialogHandler current = handler())
        return current(dialog);
    return dialog.exec();
}

void setDialogHandler(DialogHandler handler_)
{
    handler() = std::move(handler_);
}
