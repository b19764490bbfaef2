#pragma once
#include <QLocale>

class QCoreApplication;

// Qt's own texts (standard buttons, file and print dialogs) in the program's language. Without
// the translation files installed they stay English; false then.
bool InstallQtTranslations(QCoreApplication &app, const QLocale &locale);
