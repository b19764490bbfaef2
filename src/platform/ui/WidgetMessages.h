#pragma once
#include "platform/messages/Messages.h"

class QWidget;

// Messages in real windows: message boxes with one OK button, Yes/No questions, the file
// dialogs and the hourglass cursor.
class WidgetMessages : public Messages {
public:
    void show(MessageIcon icon, const QString &caption, const QString &text) override;
    bool ask(const QString &caption, const QString &text) override;
    QString openFileName(const QString &caption, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &filter,
                         const QString &suggested) override;
    // Nesting-safe: every begin is undone by one end; an end without a begin does nothing.
    bool openUrl(const QUrl &url) override;
    void beginWait() override;
    void endWait() override;

    int waitDepth() const { return m_waitDepth; }

private:
    int m_waitDepth = 0;
};

// "Books|*.txt|Pictures|*.jpg;*.bmp" -> "Books (*.txt);;Pictures (*.jpg *.bmp)".
QString qtFileFilter(const QString &filter);
