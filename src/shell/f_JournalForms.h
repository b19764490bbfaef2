#pragma once
// Which window each menu action of the main window opens. The journal and dictionary
// windows register their factories here; an action with no factory opens a placeholder
// (journals) or nothing (dictionaries).
#include <QString>
#include <QWidget>
#include <functional>

namespace JournalForms {
using Factory = std::function<QWidget *()>;
void registerFactory(const QString &actionName, Factory factory);
void unregisterFactory(const QString &actionName);
Factory factory(const QString &actionName); // empty when none is registered
} // namespace JournalForms

namespace DictionaryForms {
using Factory = std::function<QWidget *()>;
void registerFactory(const QString &actionName, Factory factory);
void unregisterFactory(const QString &actionName);
Factory factory(const QString &actionName);
} // namespace DictionaryForms

class TFormMain;

// Additions to the catalogue's main window, run at the end of its construction in the order
// they were registered (menu entries, status bar fields).
namespace MainWindowExtensions {
using Extension = std::function<void(TFormMain *)>;
void registerExtension(const QString &name, Extension extension);
void unregisterExtension(const QString &name);
QList<Extension> extensions();
} // namespace MainWindowExtensions

// Stands in for a journal window that is not built yet; `formClass` names the journal.
class TFormJournalPlaceholder : public QWidget {
    Q_OBJECT
public:
    TFormJournalPlaceholder(const QString &formClass, const QString &caption);
};
