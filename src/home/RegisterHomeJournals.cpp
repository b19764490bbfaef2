/*
 * Hooks the home catalogue's designed windows into the shell by action name. Each factory makes a
 * fresh window when its action runs, and the home extras are installed on the main window under
 * the key "home".
 */
#include "RegisterHomeJournals.h"

#include "HomeMainExtras.h"
#include "f_Books.h"
#include "f_Location.h"
#include "f_People.h"
#include "f_audio.h"
#include "f_other.h"
#include "f_video.h"
#include "shell/f_JournalForms.h"

void RegisterHomeJournals()
{
    JournalForms::registerFactory(QStringLiteral("actBooks"), [] { return new TFormBooks; });
    JournalForms::registerFactory(QStringLiteral("actAudio"), [] { return new TFormAudio; });
    JournalForms::registerFactory(QStringLiteral("actVideo"), [] { return new TFormVideo; });
    JournalForms::registerFactory(QStringLiteral("actOther"), [] { return new TFormOther; });
    JournalForms::registerFactory(QStringLiteral("actLocation"), [] { return new TFormLocation; });
    // The people window is registered as a dictionary form and is built through its Create
    // function rather than with plain new.
    DictionaryForms::registerFactory(QStringLiteral("actPeople"),
                                     []() -> QWidget * { return TFormPeople::Create(); });
    MainWindowExtensions::registerExtension(QStringLiteral("home"), InstallHomeMainExtras);
}
