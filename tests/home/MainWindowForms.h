#pragma once
// The journal and dictionary forms the main window registered, taken back so that the next
// test starts with none.
#include "shell/f_JournalForms.h"
#include "shell/f_main.h"

namespace hometest {

inline void unregisterMainWindowForms()
{
    for (const TFormMain::Journal &journal : TFormMain::journals())
        JournalForms::unregisterFactory(QString::fromUtf8(journal.action));
    for (const TFormMain::Dictionary &dictionary : TFormMain::dictionaries())
        if (dictionary.action)
            DictionaryForms::unregisterFactory(QString::fromUtf8(dictionary.action));
    MainWindowExtensions::unregisterExtension(QStringLiteral("home"));
}

} // namespace hometest
