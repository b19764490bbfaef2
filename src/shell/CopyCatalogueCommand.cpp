/*
 * Runs the catalogue copy without a window. It checks the two arguments, prints both strings in
 * display form, then calls db::CopyCatalogue with a progress callback. The callback prints
 * throttled percentages and polls a flag that the SIGINT and SIGTERM handlers raise. SignalGuard
 * installs those handlers only for the length of the copy. Passwords taken from both strings are
 * masked in any failure message.
 */
#include "CopyCatalogueCommand.h"

#include "platform/db/CatalogueCopy.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"

#include <QTextStream>
#include <csignal>

namespace {

// Ctrl+C or a polite kill cancels the copy: the transaction is rolled back and a new file
// removed, instead of the process dying half way.
volatile std::sig_atomic_t interrupted = 0;

// A signal handler may do little more than store to a volatile sig_atomic_t, so this one only
// raises the flag that the progress callback polls.
extern "C" void interrupt(int)
{
    interrupted = 1;
}

// The handlers of the command, put back as they were when it ends. A reader of the output
// that goes away (a closed pipe) does not end the copy either.
class SignalGuard {
public:
    SignalGuard()
    {
        // The flag is cleared on entry, so a signal left over from an earlier run does not cancel
        // this copy.
        interrupted = 0;
        m_int = std::signal(SIGINT, interrupt);
        m_term = std::signal(SIGTERM, interrupt);
        m_pipe = std::signal(SIGPIPE, SIG_IGN);
    }
    ~SignalGuard()
    {
        std::signal(SIGINT, m_int);
        std::signal(SIGTERM, m_term);
        std::signal(SIGPIPE, m_pipe);
    }
    SignalGuard(const SignalGuard &) = delete;
    SignalGuard &operator=(const SignalGuard &) = delete;

private:
    void (*m_int)(int);
    void (*m_term)(int);
    void (*m_pipe)(int);
};

// The passwords of the two strings, so that no engine message can repeat one.
QStringList passwordsOf(const QStringList &strings)
{
    QStringList out;
    for (const QString &text : strings)
        for (const db::ConnectionItem &item : db::parseConnectionString(text))
            if (item.hasValue && item.value.size() >= 4 &&
                (item.key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
                 item.key.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0))
                out << item.value;
    return out;
}

QString withoutPasswords(QString text, const QStringList &passwords)
{
    for (const QString &password : passwords)
        text.replace(password, QStringLiteral("***"));
    return text;
}

} // namespace

int RunCopyCatalogueCommand(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (arguments.size() != 2 || arguments[0].trimmed().isEmpty() ||
        arguments[1].trimmed().isEmpty()) {
        err << "Использование: lumbrel " << CopyCatalogueOption
            << " \"<строка подключения источника>\" \"<строка подключения получателя>\"\n";
        err.flush();
        return 2;
    }
    const QString &from = arguments[0];
    const QString &to = arguments[1];
    // Collected from the raw arguments before the copy, so a message coming from either side is
    // masked.
    const QStringList passwords = passwordsOf(arguments);
    out << "Копирование каталога\n  из: " << db::ConnectionStringForDisplay(from)
        << "\n  в:  " << db::ConnectionStringForDisplay(to) << "\n";
    out.flush();
    QString shownTable;
    int shownPercent = -1;
    // Installed just before the copy and restored when the function returns, on every path
    // including the catch.
    const SignalGuard guard;
    try {
        const db::CopyReport report = db::CopyCatalogue(from, to, [&](const db::CopyStep &step) {
            // With 100 done of 400 this gives 25; an empty total counts as complete.
            const int percent = step.total > 0 ? int(step.done * 100 / step.total) : 100;
            const QString what =
                step.checking ? QStringLiteral("проверка ") + step.table : step.table;
            // A line is printed when the table or the phase changes, or when the percentage has
            // grown by ten since the last line. After a line at 25, the next one comes at 35 or
            // later.
            if (what != shownTable || percent >= shownPercent + 10) {
                out << QStringLiteral("%1% %2\n").arg(percent, 3).arg(what);
                out.flush();
                shownTable = what;
                shownPercent = percent;
            }
            // Returns false once a signal has arrived; the cancelled report that follows gives
            // exit code 1.
            return interrupted == 0;
        });
        if (report.cancelled) {
            err << "Копирование прервано, ничего не записано.\n";
            err.flush();
            return 1;
        }
        out << QStringLiteral("Каталог скопирован: таблиц %1, строк %2.\n")
                   .arg(report.tables)
                   .arg(report.rows);
        out.flush();
        return 0;
    } catch (const std::exception &error) {
        // A DbError's own message is preferred over what().
        const QString reason = dynamic_cast<const db::DbError *>(&error)
                                   ? static_cast<const db::DbError &>(error).message()
                                   : QString::fromUtf8(error.what());
        err << "Каталог не скопирован: " << withoutPasswords(reason, passwords) << "\n";
        err.flush();
        return 1;
    }
}
