// The browser's layout per user: saved on the user's command, read when docked and shown.
#include "f_RegisterBrowserBase.h"

#include "f_QuickInfo.h"
#include "platform/settings/RegistryStore.h"
#include "register/RegisterQuery.h"
#include "shell/f_Layout.h"

#include <QDockWidget>

void TFormRegisterBrowserBase::SaveSettings()
{
    RegistryStore store;
    const QString key = SettingsKey();
    SaveFormPosition(store, this, key + QStringLiteral("\\Form"));
    const QString controls = key + QStringLiteral("\\Controls");
    store.deleteKey(controls);
    store.openKey(controls, true);
    store.closeKey();
    SaveControlLayouts(store, this, controls);
    SaveDockLayout(store, this, controls);
    saveFavorites(store);
    Filter->SaveSettings(key + QStringLiteral("\\Filter"));
}

void TFormRegisterBrowserBase::LoadSettings()
{
    RegistryStore store;
    const QString key = SettingsKey();
    try {
        LoadFormPosition(store, this, key + QStringLiteral("\\Form"));
        const QString controls = key + QStringLiteral("\\Controls");
        if (store.keyExists(controls)) {
            LoadControlLayouts(store, this, controls);
            LoadDockLayout(store, this, controls);
        }
        loadFavorites(store);
    } catch (const RegistryError &) {
        // A damaged record ends the load; what was read so far stays.
    }
    Filter->LoadSettings(key + QStringLiteral("\\Filter"));
    // A browser that shows rows shows them under the loaded filter; one not yet shown waits
    // for its first show.
    if (m_initialized && m_rowsAsked && RegisterQuery->isOpen())
        Refresh();
    frmQuickInfo->RebuildRows();
    SettingsLoaded = true;
    UpdateActions();
}

void TFormRegisterBrowserBase::saveLayout(RegistryStore &, const QString &)
{
    // A browser in a window of its own is no part of the form that happens to own it.
    if (!isWindow())
        SaveSettings();
}

void TFormRegisterBrowserBase::loadLayout(RegistryStore &, const QString &)
{
    if (!isWindow())
        LoadSettings();
}
