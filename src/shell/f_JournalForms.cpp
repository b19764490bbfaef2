/*
 * Keeps three process-wide registries: journal factories and dictionary factories, each looked up
 * by menu action name, and an ordered list of named main-window extensions. Registering under a
 * name already present replaces its entry; for extensions the new one also moves to the end of the
 * run order. A lookup of an unknown name returns an empty function. The placeholder is a widget
 * holding a centred caption label, tagged with the form class as its object name and its
 * "formClass" property.
 */
#include "f_JournalForms.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Each registry is a function-local static, built on its first call, so a registration made during
// static initialisation in another file finds it already constructed.
QHash<QString, std::function<QWidget *()>> &journals()
{
    static QHash<QString, std::function<QWidget *()>> factories;
    return factories;
}

QHash<QString, std::function<QWidget *()>> &dictionaries()
{
    static QHash<QString, std::function<QWidget *()>> factories;
    return factories;
}

// A list rather than a hash, so extensions() returns them in the order they were registered.
QList<QPair<QString, MainWindowExtensions::Extension>> &mainExtensions()
{
    static QList<QPair<QString, MainWindowExtensions::Extension>> list;
    return list;
}

} // namespace

void MainWindowExtensions::registerExtension(const QString &name, Extension extension)
{
    // Removing first keeps names unique and sends a re-registered name to the end: registering A,
    // B and then A again runs B, then the new A.
    unregisterExtension(name);
    mainExtensions().append({name, std::move(extension)});
}

void MainWindowExtensions::unregisterExtension(const QString &name)
{
    mainExtensions().removeIf([&](const auto &entry) { return entry.first == name; });
}

QList<MainWindowExtensions::Extension> MainWindowExtensions::extensions()
{
    // The caller gets its own copy of the functions, so an extension may register or unregister
    // others while the caller walks this list.
    QList<Extension> result;
    for (const auto &entry : std::as_const(mainExtensions()))
        result.append(entry.second);
    return result;
}

void JournalForms::registerFactory(const QString &actionName, Factory factory)
{
    journals().insert(actionName, std::move(factory));
}

void JournalForms::unregisterFactory(const QString &actionName)
{
    journals().remove(actionName);
}

JournalForms::Factory JournalForms::factory(const QString &actionName)
{
    // value() returns a default-constructed, empty std::function for an action nobody registered.
    return journals().value(actionName);
}

void DictionaryForms::registerFactory(const QString &actionName, Factory factory)
{
    dictionaries().insert(actionName, std::move(factory));
}

void DictionaryForms::unregisterFactory(const QString &actionName)
{
    dictionaries().remove(actionName);
}

DictionaryForms::Factory DictionaryForms::factory(const QString &actionName)
{
    return dictionaries().value(actionName);
}

TFormJournalPlaceholder::TFormJournalPlaceholder(const QString &formClass, const QString &caption)
{
    setObjectName(formClass);
    setProperty("formClass", formClass);
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}
