/*
 * Implements the Messages interface with Qt dialogs parented to the active window, keeps a count
 * of nested wait cursors, and turns filters of the form "name|patterns|name|patterns" into Qt's
 * "name (patterns);;..." form for the file dialogs.
 */
#include "WidgetMessages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void WidgetMessages::show(MessageIcon icon, const QString &caption, const QString &text)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool WidgetMessages::ask(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    // Only the Yes button counts as yes; any other result gives false.
    return box.exec() == QMessageBox::Yes;
}

QString WidgetMessages::openFileName(const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, QString(),
                                        qtFileFilter(filter));
}

QString WidgetMessages::saveFileName(const QString &caption, const QString &filter,
                                     const QString &suggested)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggested,
                                        qtFileFilter(filter));
}

bool WidgetMessages::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void WidgetMessages::beginWait()
{
    // Qt stacks override cursors, so each begin pushes one and the count records how many ends may
    // pop.
    ++m_waitDepth;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void WidgetMessages::endWait()
{
    // An end without a matching begin returns before restoreOverrideCursor, so it never pops a
    // cursor it did not push.
    if (m_waitDepth == 0)
        return;
    --m_waitDepth;
    QGuiApplication::restoreOverrideCursor();
}

QString qtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Parts go in name/pattern pairs; a trailing name without patterns is dropped, so
    // "Books|*.txt|Extra" gives "Books (*.txt)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1).trimmed();
        // "*.jpg; *.bmp" becomes "*.jpg  *.bmp" here, and simplified below collapses it to "*.jpg
        // *.bmp".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), patterns.simplified());
    }
    // A filter with no '|' at all, such as "Text (*.txt)", is passed through trimmed.
    if (result.isEmpty() && !filter.trimmed().isEmpty())
        result << filter.trimmed();
    return result.join(QStringLiteral(";;"));
}
