#pragma once
#include <QStringList>

class QTextStream;

// `lumbrel --copy-catalogue "<from>" "<to>"`: copies a catalogue between two connection
// strings without a window. Progress and the result go to `out`, the reason of a failure to
// `err`; a password never appears in either. Ctrl+C (or SIGTERM) cancels: nothing is written.
// Returns the exit code: 0 copied, 1 not copied (the reason printed), 2 wrong arguments.
int RunCopyCatalogueCommand(const QStringList &arguments, QTextStream &out, QTextStream &err);

// The option that selects the command as the program's first argument.
inline const char *CopyCatalogueOption = "--copy-catalogue";
