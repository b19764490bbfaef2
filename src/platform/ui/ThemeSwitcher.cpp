/*
 * Keeps a fixed list of named themes, each a style name and a palette, and applies one to the
 * whole QApplication. The light and dark palettes set their main colours, then completePalette
 * derives the shades and the disabled and inactive groups from them. Every style it installs is
 * wrapped in ThemeStyle, which redraws check box outlines on dark bases. applyTheme replaces the
 * style only when the base style changes, always sets the palette, and signals only a change of
 * name.
 */
#include "ThemeSwitcher.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

namespace {

// Fills every colour group: an unset group repeats the active colours, so disabled commands
// would look enabled and an unfocused window would lose its selection colour.
void completePalette(QPalette &p, const QColor &disabledText, const QColor &inactiveHighlight,
                     bool dark)
{
    // Shades derive from the window colour: lighter(160) is 1.6 times its brightness and
    // darker(108) divides it by 1.08, so the dark theme's bevels rise above the window and the
    // light theme's fall below it.
    const QColor window = p.color(QPalette::Window);
    p.setColor(QPalette::Light, dark ? window.lighter(160) : Qt::white);
    p.setColor(QPalette::Midlight, dark ? window.lighter(130) : window.darker(108));
    p.setColor(QPalette::Mid, dark ? window.lighter(115) : window.darker(130));
    p.setColor(QPalette::Dark, dark ? window.darker(150) : window.darker(160));
    p.setColor(QPalette::Shadow, dark ? QColor(0x0a, 0x0a, 0x0a) : QColor(0x50, 0x50, 0x50));
    // Drawn on Dark (the group panel), so it stays white on both.
    p.setColor(QPalette::BrightText, Qt::white);
    // darker with a factor under 100 lightens: darker(80) equals lighter(125), so on the dark
    // theme visited links come out paler than unvisited ones.
    p.setColor(QPalette::LinkVisited, p.color(QPalette::Link).darker(dark ? 80 : 130));
    // Placeholder text is the normal text colour at half opacity (alpha 128 of 255).
    QColor placeholder = p.color(QPalette::Text);
    placeholder.setAlpha(128);
    p.setColor(QPalette::PlaceholderText, placeholder);

    // These group-specific colours must come after the colours set for all groups above, or those
    // calls would overwrite them.
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText,
          QPalette::ToolTipText, QPalette::PlaceholderText, QPalette::Link, QPalette::LinkVisited,
          QPalette::BrightText})
        p.setColor(QPalette::Disabled, role, disabledText);
    // Disabled fields and buttons take the window colour and blend into it; the disabled highlight
    // uses the Mid shade set above.
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Window));
    p.setColor(QPalette::Disabled, QPalette::Button, p.color(QPalette::Window));
    p.setColor(QPalette::Disabled, QPalette::Highlight, p.color(QPalette::Mid));
    // An unfocused window shows its selection in a pale highlight, and the selected text goes back
    // to the normal text colour to stay readable on it.
    p.setColor(QPalette::Inactive, QPalette::Highlight, inactiveHighlight);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Text));
}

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
    completePalette(p, QColor(0xa0, 0x9d, 0x96), QColor(0xc8, 0xd8, 0xea), false);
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
    completePalette(p, QColor(0x78, 0x7a, 0x7e), QColor(0x3a, 0x4d, 0x62), true);
    return p;
}

// Fusion outlines check boxes in a darker shade of the window colour, which vanishes on a
// dark base; there the outline is drawn from the text colour instead.
class ThemeStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Lightness runs 0 to 255; the dark base 0x1e1f22 is about 32 and triggers the redraw,
        // while the light theme's white base (255) never does.
        if ((element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck) &&
            option && option->palette.color(QPalette::Base).lightness() < 100) {
            // The copy keeps the option's concrete type, because the base style reads view item
            // and button fields through qstyleoption_cast, which a plain QStyleOption copy would
            // lose.
            std::unique_ptr<QStyleOption> copy;
            if (auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option))
                copy = std::make_unique<QStyleOptionViewItem>(*item);
            else if (auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
                copy = std::make_unique<QStyleOptionButton>(*button);
            else
                copy = std::make_unique<QStyleOption>(*option);
            // Fusion draws the outline from a darkened Window colour, so putting the text colour
            // there makes the outline light on a dark base.
            copy->palette.setColor(QPalette::Window, option->palette.color(QPalette::Text));
            QProxyStyle::drawPrimitive(element, copy.get(), painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

ThemeSwitcher::ThemeSwitcher(QObject *parent) : QObject(parent)
{
    const QString fusion = QStringLiteral("Fusion");
    // This order is the order of themeNames; Classic is offered only when the platform has the
    // Windows style, and its empty palette stands for the style's own colours.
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

// Names compare case-sensitively. The pointer points into m_themes, which only the constructor
// fills, so it stays valid for the switcher's life.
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
    // Without a widget application nothing visible changes, but the name is still recorded and the
    // signal still sent.
    if (qApp && qobject_cast<QApplication *>(qApp)) {
        auto *current = dynamic_cast<ThemeStyle *>(QApplication::style());
        // Style names compare case-insensitively, so "fusion" matches "Fusion"; switching between
        // the two Fusion themes keeps the installed style and changes only the palette.
        if (!current ||
            current->baseStyle()->name().compare(theme->style, Qt::CaseInsensitive) != 0)
            QApplication::setStyle(new ThemeStyle(QStyleFactory::create(theme->style)));
        // An unset palette means the style's own colours.
        QApplication::setPalette(theme->palette.resolveMask() == 0
                                     ? QApplication::style()->standardPalette()
                                     : theme->palette);
    }
    // Reapplying the current theme sets the palette again but sends no themeChanged.
    if (m_current != name) {
        m_current = name;
        emit themeChanged(name);
    }
    return true;
}

ThemeSwitcher &tbxSwitcher()
{
    // Created on the first call and kept until the program exits.
    static ThemeSwitcher switcher;
    return switcher;
}
