#pragma once
#include <QString>
#include <QUrl>
#include <exception>

// The one seam for messages, questions, file choices and the wait cursor. The program
// installs the windowed implementation; tests install one that records messages and
// answers questions, so no modal loop runs in a test.
enum class MessageIcon { Warning, Information, Error, Question };

class Messages {
public:
    virtual ~Messages() = default;
    virtual void show(MessageIcon icon, const QString &caption, const QString &text) = 0;
    // Yes/No question; true for Yes.
    virtual bool ask(const QString &caption, const QString &text) = 0;
    // Empty text when cancelled. `filter` in the form "Description|*.ext".
    virtual QString openFileName(const QString &caption, const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &filter,
                                 const QString &suggested) = 0;
    // The desktop's "open" for a file or link (a mailto: writes a mail); false when no
    // program took it.
    virtual bool openUrl(const QUrl &url)
    {
        Q_UNUSED(url);
        return false;
    }
    virtual void beginWait() {}
    virtual void endWait() {}
};

// The installed implementation (a do-nothing one that answers No until one is installed).
Messages &messages();
void installMessages(Messages *implementation);

// Warning box captioned "Внимание"; information box captioned "Информация".
void ShowWarning(const QString &text);
void ShowInfo(const QString &text);
void ShowError(const QString &text);
// The error box with the reason an exception carries (the engine's message for a DbError).
void ShowError(const std::exception &error);
bool AskQuestion(const QString &text); // captioned "Внимание"
bool openUrl(const QUrl &url);

// Wait cursor for the span of a scope, restored also when an exception leaves it.
class WaitCursor {
public:
    WaitCursor() { messages().beginWait(); }
    ~WaitCursor() { messages().endWait(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
