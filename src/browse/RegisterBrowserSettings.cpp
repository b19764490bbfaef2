// The browser's layout per user: saved on the user's command, read when docked and shown.
#include "f_RegisterBrowserBase.h"

#include "f_QuickInfo.h"
#include "platform/settings/RegistryStore.h"
#include "register/RegisterQuery.h"
#include "shell/f_Layout.h"

#include <QAction>
#include <QDockWidget>
#include <QToolBar>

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
    if (m_initialized && RegisterQuery->isOpen())
        Refresh();
    frmQuickInfo->RebuildRows();
    SettingsLoaded = true;
    UpdateActions();
}

void TFormRegisterBrowserBase::saveFavorites(RegistryStore &store)
{
    const QString key = FavoritesKey();
    store.deleteKey(key);
    store.openKey(key, true);
    QString ids, names;
    const QList<QAction *> buttons = tbxFavorites->actions();
    for (int i = 1; i < buttons.size(); ++i) {
        ids += QString::number(buttons[i]->data().toInt()) + QLatin1Char(',');
        names += buttons[i]->text() + QLatin1Char(',');
    }
    store.writeString(QStringLiteral("IDs"), ids);
    store.writeString(QStringLiteral("Names"), names);
    store.closeKey();
}

void TFormRegisterBrowserBase::loadFavorites(RegistryStore &store)
{
    const QString key = FavoritesKey();
    if (!store.keyExists(key))
        return;
    const QList<QAction *> buttons = tbxFavorites->actions();
    for (int i = 1; i < buttons.size(); ++i)
        delete buttons[i];
    store.openKey(key, false);
    QString ids = store.readString(QStringLiteral("IDs"));
    QString names = store.readString(QStringLiteral("Names"));
    store.closeKey();
    while (ids.contains(QLatin1Char(',')) && names.contains(QLatin1Char(','))) {
        const qsizetype idEnd = ids.indexOf(QLatin1Char(','));
        const qsizetype nameEnd = names.indexOf(QLatin1Char(','));
        bool ok = false;
        const int id = ids.left(idEnd).toInt(&ok);
        if (!ok)
            throw RegistryError(QStringLiteral("Не число: ") + ids.left(idEnd));
        QAction *button = tbxFavorites->addAction(names.left(nameEnd));
        button->setData(id);
        connect(button, &QAction::triggered, this, [this, id] {
            Filter->LoadFilterData(id);
            Refresh();
        });
        ids.remove(0, idEnd + 1);
        names.remove(0, nameEnd + 1);
    }
}
