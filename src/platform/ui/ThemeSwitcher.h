#pragma once
#include <QObject>
#include <QPalette>
#include <QStringList>
#include <vector>

// The application's visual themes: each is a Qt style with a palette, known by name.
// Applying one changes the whole process at once.
class ThemeSwitcher : public QObject {
    Q_OBJECT
public:
    explicit ThemeSwitcher(QObject *parent = nullptr);

    QStringList themeNames() const;
    QString currentTheme() const { return m_current; }
    bool hasTheme(const QString &name) const;
    // False, and nothing changes, for an unknown name.
    bool applyTheme(const QString &name);

    static QString defaultThemeName() { return QStringLiteral("Vandrel"); }

signals:
    void themeChanged(const QString &name);

private:
    struct Theme {
        QString name;
        QString style;
        QPalette palette;
    };
    const Theme *find(const QString &name) const;

    std::vector<Theme> m_themes;
    QString m_current;
};

// The one switcher of the program.
ThemeSwitcher &tbxSwitcher();
