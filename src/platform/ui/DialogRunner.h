#pragma once
#include <functional>

class QDialog;

// Every modal dialog of the program runs through here, so that a test can answer it without
// a modal loop: with a handler installed the handler gets the dialog (it may fill controls
// and press buttons) and its return value is the dialog's result.
int runDialog(QDialog &dialog);

using DialogHandler = std::function<int(QDialog &)>;
// An empty handler restores exec().
void setDialogHandler(DialogHandler handler);
