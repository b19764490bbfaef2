/*
 * Provides the theme dialog and the start-up theme choice, which share one settings key and value
 * name. The dialog previews each theme as the user moves through the list. finish then either
 * keeps the focused theme and stores its name, or reapplies the theme that was in force when the
 * dialog opened. ApplyDefaultTheme reads the stored name and falls back to the switcher's default.
 */
#include "f_switch_theme.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/ThemeSwitcher.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString themeValue = QStringLiteral("DefaultThemeName");
}

QString themeSettingsKey()
{
    return QStringLiteral("\\Software\\Veltar");
}

TFormSwitchTheme::TFormSwitchTheme(ThemeSwitcher &switcher, QWidget *parent)
    : QDialog(parent), m_switcher(switcher), m_previous(switcher.currentTheme())
{
    setObjectName(QStringLiteral("FormSwitchTheme"));
    setWindowTitle(QStringLiteral("Переключение тем"));
    resize(359, 245);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("list"));
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAlternatingRowColors(true);
    list->setColumnCount(1);
    for (const QString &name : switcher.themeNames()) {
        auto *item = new QTreeWidgetItem(list, QStringList{name});
        // The item is selected before the change signal is connected, so opening the dialog does
        // not re-apply the current theme.
        if (name == m_previous)
            list->setCurrentItem(item);
    }
    connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            m_switcher.applyTheme(item->text(0));
    });

    btnOK = new QPushButton(QStringLiteral("ОК"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttons);
    list->setFocus();
}

QString TFormSwitchTheme::focusedTheme() const
{
    QTreeWidgetItem *item = list->currentItem();
    return item ? item->text(0) : QString();
}

bool TFormSwitchTheme::finish(bool accepted)
{
    // The focused theme is applied once more. If that reports failure, the previous theme comes
    // back and false is returned, even after OK.
    if (accepted && m_switcher.applyTheme(focusedTheme())) {
        RegistryStore store;
        store.openKey(themeSettingsKey(), true);
        store.writeString(themeValue, m_switcher.currentTheme());
        store.closeKey();
        return true;
    }
    m_switcher.applyTheme(m_previous);
    return false;
}

bool ChooseTheme(ThemeSwitcher &switcher, const std::function<int(QDialog &)> &run, QWidget *parent)
{
    TFormSwitchTheme dialog(switcher, parent);
    // A caller-supplied run function replaces exec; its return value is compared with
    // QDialog::Accepted.
    const int result = run ? run(dialog) : dialog.exec();
    return dialog.finish(result == QDialog::Accepted);
}

void ApplyDefaultTheme(ThemeSwitcher &switcher)
{
    RegistryStore store;
    store.openKey(themeSettingsKey(), true);
    const QString stored = store.valueExists(themeValue) ? store.readString(themeValue) : QString();
    store.closeKey();
    // A missing value, an empty one, or a name the switcher rejects all end in the default theme.
    if (stored.isEmpty() || !switcher.applyTheme(stored))
        switcher.applyTheme(ThemeSwitcher::defaultThemeName());
}
