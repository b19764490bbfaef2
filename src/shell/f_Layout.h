#pragma once
// Saving and restoring what the user arranged on a form: its position, its toolbars and
// dockable panels, and the layouts of the grids and browsers inside it.
#include <QString>

class QMainWindow;
class QWidget;
class RegistryStore;

// Implemented by children that keep a layout of their own (grids, record cards, embedded
// browsers). `parentKey` is the key of the walk; a grid stores under parentKey + "\" + its
// name, a browser under its own key.
class ILayoutPersistent {
public:
    virtual ~ILayoutPersistent() = default;
    virtual void saveLayout(RegistryStore &store, const QString &parentKey) = 0;
    virtual void loadLayout(RegistryStore &store, const QString &parentKey) = 0;
};

// "Left", "Top", "Height", "Width", "State" (0 normal, 1 minimised, 2 maximised).
void SaveFormPosition(RegistryStore &store, QWidget *form, const QString &key);
// Skipped when the key is missing; a missing value in an existing key raises RegistryError.
void LoadFormPosition(RegistryStore &store, QWidget *form, const QString &key);

// Every named toolbar and dock widget of the form, under key + "\" + its name.
void SaveDockLayout(RegistryStore &store, QMainWindow *form, const QString &key);
void LoadDockLayout(RegistryStore &store, QMainWindow *form, const QString &key);

void SaveControlLayouts(RegistryStore &store, QWidget *control, const QString &key);
void LoadControlLayouts(RegistryStore &store, QWidget *control, const QString &key);

// Names of the four docks of a main window, as stored in "DockName".
QString dockAreaName(int area);
