#include "ThemeSwitcher.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xf2, 0xf0, 0xeb));
    p.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf5, 0xf0));
    p.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Button, QColor(0xe8, 0xe5, 0xde));
    p.setColor(QPalette::ButtonText, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xb8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfc, 0xe0));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Link, QColor(0x1a, 0x5a, 0xa8));
    return p;
}

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2d, 0x2f, 0x33), text(0xe6, 0xe6, 0xe6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
    p.setColor(QPalette::AlternateBase, QColor(0x27, 0x29, 0x2d));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x37, 0x3a, 0x3f));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x4a, 0x88, 0xc7));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3d, 0x42));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Link, QColor(0x7f, 0xb4, 0xeb));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

} // namespace

ThemeSwitcher::ThemeSwitcher(QObject *parent) : QObject(parent)
{
    const QString fusion = QStringLiteral("Fusion");
    m_themes.push_back({defaultThemeName(), fusion, lightPalette()});
    m_themes.push_back({QStringLiteral("Nocturne"), fusion, darkPalette()});
    const QStringList styles = QStyleFactory::keys();
    if (styles.contains(QStringLiteral("Windows"), Qt::CaseInsensitive))
        m_themes.push_back({QStringLiteral("Classic"), QStringLiteral("Windows"), QPalette()});
}

QStringList ThemeSwitcher::themeNames() const
{
    QStringList names;
    for (const Theme &theme : m_themes)
        names << theme.name;
    return names;
}

const ThemeSwitcher::Theme *ThemeSwitcher::find(const QString &name) const
{
    for (const Theme &theme : m_themes)
        if (theme.name == name)
            return &theme;
    return nullptr;
}

bool ThemeSwitcher::hasTheme(const QString &name) const
{
    return find(name) != nullptr;
}

bool ThemeSwitcher::applyTheme(const QString &name)
{
    const Theme *theme = find(name);
    if (!theme)
        return false;
    if (qApp && qobject_cast<QApplication *>(qApp)) {
        if (QApplication::style()->name().compare(theme->style, Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(theme->style));
        // An unset palette means the style's own colours.
        QApplication::setPalette(theme->palette.resolveMask() == 0
                                     ? QApplication::style()->standardPalette()
                                     : theme->palette);
    }
    if (m_current != name) {
        m_current = name;
        emit themeChanged(name);
    }
    return true;
}

ThemeSwitcher &tbxSwitcher()
{
    static ThemeSwitcher switcher;
    return switcher;
}
