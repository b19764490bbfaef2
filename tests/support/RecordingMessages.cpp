/*
 * Stands in for the global Messages while it lives, recording what the code under test shows or
 * asks and answering from queues the test fills beforehand. The constructor installs it; the
 * destructor uninstalls it only if it is still the installed one.
 */
#include "RecordingMessages.h"

namespace testsupport {

RecordingMessages::RecordingMessages()
{
    installMessages(this);
}

RecordingMessages::~RecordingMessages()
{
    if (&::messages() == this)
        installMessages(nullptr);
}

void RecordingMessages::show(MessageIcon icon, const QString &caption, const QString &text)
{
    messages.append({icon, caption, text});
}

bool RecordingMessages::ask(const QString &, const QString &text)
{
    questions << text;
    // An empty queue answers No, the same as for a dialog the user cancels.
    return answers.isEmpty() ? false : answers.dequeue();
}

QString RecordingMessages::openFileName(const QString &, const QString &filter)
{
    filters << filter;
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString RecordingMessages::saveFileName(const QString &, const QString &filter, const QString &)
{
    filters << filter;
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

bool RecordingMessages::openUrl(const QUrl &url)
{
    urls.append(url);
    return openUrlResult;
}

void RecordingMessages::beginWait()
{
    // waitDepth tracks nesting, while waitCount counts every begin and never goes down.
    ++waitDepth;
    ++waitCount;
}

void RecordingMessages::endWait()
{
    // Unmatched endWait calls leave the depth at zero instead of going negative.
    if (waitDepth > 0)
        --waitDepth;
}

QStringList RecordingMessages::texts() const
{
    QStringList result;
    for (const Entry &entry : messages)
        result << entry.text;
    return result;
}

// Leaves waitDepth, waitCount and openUrlResult as they are.
void RecordingMessages::clear()
{
    messages.clear();
    questions.clear();
    filters.clear();
    answers.clear();
    fileNames.clear();
    urls.clear();
}

} // namespace testsupport
