/*
 * Sends every message, question, file choice and link through one replaceable Messages object held
 * in a function-local static pointer. Until installMessages runs, a silent implementation shows
 * nothing, answers No and returns empty file names. The free helpers only pick the icon and
 * caption, then forward the call.
 */
#include "Messages.h"

namespace {

class SilentMessages : public Messages {
public:
    void show(MessageIcon, const QString &, const QString &) override {}
    bool ask(const QString &, const QString &) override { return false; }
    QString openFileName(const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
};

// Returns a reference to the pointer itself, so installMessages can reassign it; the statics are
// built on first call rather than at program start.
Messages *&current()
{
    static SilentMessages silent;
    static Messages *installed = &silent;
    return installed;
}

} // namespace

Messages &messages()
{
    return *current();
}

void installMessages(Messages *implementation)
{
    static SilentMessages fallback;
    // A null argument puts back a silent implementation, so messages() never dereferences a null
    // pointer.
    current() = implementation ? implementation : &fallback;
}

void ShowWarning(const QString &text)
{
    messages().show(MessageIcon::Warning, QStringLiteral("Внимание"), text);
}

void ShowInfo(const QString &text)
{
    messages().show(MessageIcon::Information, QStringLiteral("Информация"), text);
}

void ShowError(const QString &text)
{
    // The error box uses the same caption as a warning; only the icon differs.
    messages().show(MessageIcon::Error, QStringLiteral("Внимание"), text);
}

void ShowError(const std::exception &error)
{
    ShowError(QString::fromUtf8(error.what()));
}

bool AskQuestion(const QString &text)
{
    return messages().ask(QStringLiteral("Внимание"), text);
}

bool openUrl(const QUrl &url)
{
    return messages().openUrl(url);
}
