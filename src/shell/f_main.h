#pragma once
#include "f_MainTemplate.h"

#include <QHash>
#include <QPointer>

// The catalogue's main window: the journals open as tabs, the dictionaries as modal windows.
class TFormMain : public TFormMainTemplate {
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr);

    struct Journal {
        const char *action;
        const char *caption;
        const char *formClass;
    };
    struct Dictionary {
        const char *action;
        const char *caption;
        const char *name; // the dictionary's local name; empty for the people browser
    };
    static const QList<Journal> &journals();
    static const QList<Dictionary> &dictionaries();

    QMenu *tbiRegistre = nullptr;
    QMenu *tbiDictionaries = nullptr;

    // The kept window of a dictionary action, if it was opened.
    QWidget *dictionaryWindow(const QString &actionName) const;

private:
    void toggleJournal(QAction *action, const Journal &journal);
    void openDictionary(QAction *action);

    QHash<QString, QPointer<QWidget>> m_dictionaryWindows;
};
