#pragma once
#include <QDialog>
#include <functional>

class QTreeWidget;
class QPushButton;
class ThemeSwitcher;

// The theme dialog: moving through the list previews each theme at once.
class TFormSwitchTheme : public QDialog {
    Q_OBJECT
public:
    explicit TFormSwitchTheme(ThemeSwitcher &switcher, QWidget *parent = nullptr);

    // OK: keeps the focused theme and stores it as the user's default; otherwise puts back
    // the theme that was active when the dialog opened. Returns `accepted`.
    bool finish(bool accepted);

    QTreeWidget *list = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    QString focusedTheme() const;

    ThemeSwitcher &m_switcher;
    QString m_previous;
};

// Runs the theme dialog over `parent`; `run` shows it modally (exec when not given).
bool ChooseTheme(ThemeSwitcher &switcher, const std::function<int(QDialog &)> &run = {},
                 QWidget *parent = nullptr);

// The stored "DefaultThemeName" under \Software\Veltar, or "Vandrel" when none is stored
// or the stored one is not known.
void ApplyDefaultTheme(ThemeSwitcher &switcher);
QString themeSettingsKey();
