/*
 * Registers one JournalForms factory per main-window journal action. Each factory builds a
 * register browser titled with the journal's caption and tagged with the journal's form class.
 */
#include "RegisterDefaultJournals.h"
#include "f_RegisterBrowser.h"

#include "shell/f_JournalForms.h"

void RegisterDefaultJournals()
{
    static const struct {
        const char *action, *caption, *formClass;
    } journals[] = {
        {"actBooks", "Книги", "TFormBooks"},
        {"actAudio", "Аудио", "TFormAudio"},
        {"actVideo", "Видео", "TFormVideo"},
        {"actOther", "Другое", "TFormOther"},
        {"actLocation", "Журнал выдачи", "TFormLocation"},
    };
    for (const auto &journal : journals) {
        const QString caption = QString::fromUtf8(journal.caption);
        const QString formClass = QString::fromLatin1(journal.formClass);
        // The lambda captures the converted strings by value, so every factory keeps its own
        // journal's pair once the loop moves on.
        JournalForms::registerFactory(QString::fromLatin1(journal.action), [caption, formClass] {
            auto *browser = new TFormRegisterBrowser(caption);
            // Found again by OpenTab and keyed in the settings as the journal it stands for.
            browser->setProperty("formClass", formClass);
            browser->setObjectName(formClass);
            return browser;
        });
    }
}
