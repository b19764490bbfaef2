/*
 * Times the application's start for a benchmark when LUMBREL_START_PROBE is set, using one filter
 * installed on the whole application to watch paint events. The filter delivers, by itself, the
 * first paint of an item view's viewport that shows rows in the window named FormMain. It then
 * prints the monotonic time and peak memory. A zero-delay timer next calls settle, which
 * reschedules itself every millisecond while any register browser still reads rows or any grouping
 * model is ordering. After that it prints the books journal's translated statement and the settled
 * time, and quits.
 */
#include "StartProbe.h"

#include "browse/f_RegisterBrowserBase.h"
#include "platform/db/JetTranslator.h"
#include "register/RegisterQuery.h"
#include "widgets/GroupingModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <ctime>

namespace {

// The peak resident memory so far, in kB (VmHWM of /proc/self/status).
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Returns nanoseconds from the monotonic clock, so 3 s and 5 ns give 3000000005; changes to the
// wall clock do not move it.
long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

class StartProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_painted is set before sendEvent, so when that event re-enters this filter it passes
        // through here instead of being caught again.
        if (m_painted || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
        if (!view || view->viewport() != widget || !view->model() ||
            view->model()->rowCount() == 0 ||
            widget->window()->objectName() != QLatin1String("FormMain"))
            return false;
        // Paint now, inside the same paint cycle, to time the end of the first painting.
        m_painted = true;
        QCoreApplication::sendEvent(widget, event);
        const long long now = monotonicNs();
        std::printf("painted %lld %ld\n", now, peakKb());
        std::fflush(stdout);
        QTimer::singleShot(0, this, [this, widget] { settle(widget->window()); });
        // Returning true stops the event from being delivered a second time after sendEvent has
        // already painted it.
        return true;
    }

private:
    void settle(QWidget *window)
    {
        // Work left for the event loop (rows still being read, a grid ordering its rows in
        // steps) is part of the start.
        for (auto *browser : window->findChildren<TFormRegisterBrowserBase *>()) {
            if (browser->IsReadingRows()) {
                QTimer::singleShot(1, this, [this, window] { settle(window); });
                return;
            }
        }
        for (auto *model : window->findChildren<widgets::GroupingModel *>()) {
            if (model->isOrdering()) {
                QTimer::singleShot(1, this, [this, window] { settle(window); });
                return;
            }
        }
        auto *books = window->findChild<TFormRegisterBrowserBase *>(QStringLiteral("TFormBooks"));
        if (books && books->Query()) {
            const QString sql = db::JetTranslator::translateText(books->Query()->sql());
            // Percent-encoding keeps the whole statement on one output line.
            std::printf("sql %s\n", QUrl::toPercentEncoding(sql).constData());
        }
        std::printf("settled %lld\n", monotonicNs());
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    bool m_painted = false;
};

} // namespace

void InstallStartProbe(QApplication &app)
{
    if (qEnvironmentVariableIsEmpty("LUMBREL_START_PROBE"))
        return;
    app.installEventFilter(new StartProbe(&app));
}
