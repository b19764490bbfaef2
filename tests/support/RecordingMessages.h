#pragma once
// A Messages implementation for tests: records every message and question, answers
// questions and file choices from queues (No and an empty name when a queue runs dry),
// and counts the wait cursor. Installs itself for its lifetime.
#include "platform/messages/Messages.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

namespace testsupport {

class RecordingMessages : public Messages {
public:
    struct Entry {
        MessageIcon icon;
        QString caption;
        QString text;
    };

    RecordingMessages();
    ~RecordingMessages() override;

    void show(MessageIcon icon, const QString &caption, const QString &text) override;
    bool ask(const QString &caption, const QString &text) override;
    QString openFileName(const QString &caption, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &filter,
                         const QString &suggested) override;
    bool openUrl(const QUrl &url) override;
    void beginWait() override;
    void endWait() override;

    QList<Entry> messages;     // shown messages, in order
    QStringList questions;     // texts of the questions asked
    QStringList filters;       // filters of the file choices
    QQueue<bool> answers;      // answers to the next questions
    QQueue<QString> fileNames; // answers to the next file choices
    QList<QUrl> urls;          // what was handed to the desktop to open
    bool openUrlResult = true; // whether a program took it
    int waitDepth = 0;
    int waitCount = 0; // how many waits began

    QStringList texts() const;
    void clear();
};

} // namespace testsupport
