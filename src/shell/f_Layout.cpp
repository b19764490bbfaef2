/*
 * Saves and restores, through a RegistryStore, where a form sits, how its toolbars and dock
 * widgets are placed, and the layouts kept by controls inside it, under key paths joined with
 * backslashes. The form's position is five integers under one key. Each named toolbar or dock
 * widget gets its own subkey holding its size, visibility, position, line within its dock and dock
 * name. On loading, dock widgets are placed as soon as they are read. Toolbars are gathered first,
 * sorted by area, line and position, then removed and added back with breaks between lines.
 * Control layouts are handed to the children that implement ILayoutPersistent.
 */
#include "f_Layout.h"
#include "platform/settings/RegistryStore.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>
#include <algorithm>
#include <map>
#include <vector>

namespace {

// subKey("Forms\\Main", "Tools") gives "Forms\\Main\\Tools".
QString subKey(const QString &key, const QString &name)
{
    return key + QLatin1Char('\\') + name;
}

// The single table behind areaByName, toToolBarArea and dockAreaName, pairing each of the four
// toolbar areas with the name written to "DockName".
const std::pair<Qt::ToolBarArea, const char *> toolBarAreas[] = {
    {Qt::TopToolBarArea, "DockTop"},
    {Qt::BottomToolBarArea, "DockBottom"},
    {Qt::LeftToolBarArea, "DockLeft"},
    {Qt::RightToolBarArea, "DockRight"},
};

// Toolbar and dock areas are separate enums with different values; combined or empty areas map to
// NoDockWidgetArea.
Qt::DockWidgetArea toDockArea(Qt::ToolBarArea area)
{
    switch (area) {
    case Qt::TopToolBarArea:
        return Qt::TopDockWidgetArea;
    case Qt::BottomToolBarArea:
        return Qt::BottomDockWidgetArea;
    case Qt::LeftToolBarArea:
        return Qt::LeftDockWidgetArea;
    case Qt::RightToolBarArea:
        return Qt::RightDockWidgetArea;
    default:
        return Qt::NoDockWidgetArea;
    }
}

Qt::ToolBarArea toToolBarArea(Qt::DockWidgetArea area)
{
    for (const auto &[toolArea, name] : toolBarAreas)
        if (toDockArea(toolArea) == area)
            return toolArea;
    return Qt::NoToolBarArea;
}

// An empty or unknown name gives NoToolBarArea, which LoadDockLayout treats as "keep the current
// area".
Qt::ToolBarArea areaByName(const QString &name)
{
    for (const auto &[area, areaName] : toolBarAreas)
        if (name == QLatin1String(areaName))
            return area;
    return Qt::NoToolBarArea;
}

bool horizontal(Qt::ToolBarArea area)
{
    return area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
}

// Toolbars and dock widgets the form owns, in creation order.
std::vector<QWidget *> dockables(QMainWindow *form)
{
    std::vector<QWidget *> result;
    for (QObject *child : form->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // The object name becomes the subkey, so unnamed widgets are left out. Only direct
        // children of the form are looked at.
        if (!widget || widget->objectName().isEmpty())
            continue;
        if (qobject_cast<QToolBar *>(widget) || qobject_cast<QDockWidget *>(widget))
            result.push_back(widget);
    }
    return result;
}

Qt::ToolBarArea areaOf(QMainWindow *form, QWidget *widget)
{
    if (auto *bar = qobject_cast<QToolBar *>(widget))
        return form->toolBarArea(bar);
    // The static_cast depends on dockables() passing only toolbars and dock widgets.
    return toToolBarArea(form->dockWidgetArea(static_cast<QDockWidget *>(widget)));
}

bool isFloating(QWidget *widget)
{
    if (auto *bar = qobject_cast<QToolBar *>(widget))
        return bar->isFloating();
    return static_cast<QDockWidget *>(widget)->isFloating();
}

// Line of a toolbar within its dock: the number of distinct lines before it.
int dockRow(QMainWindow *form, QToolBar *bar)
{
    const Qt::ToolBarArea area = form->toolBarArea(bar);
    // The coordinate across the line: y for top and bottom bars, x for left and right ones.
    auto across = [&](QWidget *w) { return horizontal(area) ? w->y() : w->x(); };
    std::vector<int> lines;
    // Floating bars and bars in other areas are left out. Sorting and de-duplicating the
    // coordinates gives one entry per line. With bars at y 0, 0 and 28 the lines are {0, 28}, so a
    // bar at y 28 is on row 1.
    for (QToolBar *other : form->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
        if (form->toolBarArea(other) == area && !other->isFloating())
            lines.push_back(across(other));
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return int(std::lower_bound(lines.begin(), lines.end(), across(bar)) - lines.begin());
}

// One widget's stored placement. Toolbars are held in these until all are read, so they can be
// re-added in order.
struct DockPlacement {
    QWidget *widget = nullptr;
    Qt::ToolBarArea area = Qt::NoToolBarArea;
    int row = 0;
    int pos = 0;
    bool visible = true;
};

} // namespace

// Any value other than the four single toolbar areas gives an empty string.
QString dockAreaName(int area)
{
    for (const auto &[toolArea, name] : toolBarAreas)
        if (toolArea == area)
            return QLatin1String(name);
    return {};
}

void SaveFormPosition(RegistryStore &store, QWidget *form, const QString &key)
{
    store.openKey(key, true);
    store.writeInteger(QStringLiteral("Left"), form->x());
    store.writeInteger(QStringLiteral("Top"), form->y());
    store.writeInteger(QStringLiteral("Height"), form->height());
    store.writeInteger(QStringLiteral("Width"), form->width());
    // Minimised is tested first, so a window that is both minimised and maximised is stored as 1.
    int state = 0;
    if (form->windowState() & Qt::WindowMinimized)
        state = 1;
    else if (form->windowState() & Qt::WindowMaximized)
        state = 2;
    store.writeInteger(QStringLiteral("State"), state);
    store.closeKey();
}

void LoadFormPosition(RegistryStore &store, QWidget *form, const QString &key)
{
    if (!store.keyExists(key))
        return;
    store.openKey(key, false);
    const int left = store.readInteger(QStringLiteral("Left"));
    const int top = store.readInteger(QStringLiteral("Top"));
    form->move(left, top);
    const int height = store.readInteger(QStringLiteral("Height"));
    const int width = store.readInteger(QStringLiteral("Width"));
    form->resize(width, height);
    const int state = store.readInteger(QStringLiteral("State"));
    store.closeKey();
    // Only the minimised and maximised flags are cleared before the stored one is applied. Other
    // state flags stay as they were, and a stored 0 leaves a normal window.
    Qt::WindowStates states = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == 1)
        states |= Qt::WindowMinimized;
    else if (state == 2)
        states |= Qt::WindowMaximized;
    form->setWindowState(states);
}

void SaveDockLayout(RegistryStore &store, QMainWindow *form, const QString &key)
{
    const auto widgets = dockables(form);
    // Widgets are written in reverse creation order, the same order LoadDockLayout reads them in.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        QWidget *widget = *it;
        auto *bar = qobject_cast<QToolBar *>(widget);
        const Qt::ToolBarArea area = areaOf(form, widget);
        const bool floating = isFloating(widget);
        store.openKey(subKey(key, widget->objectName()), true);
        store.writeInteger(QStringLiteral("Height"), widget->height());
        store.writeInteger(QStringLiteral("Width"), widget->width());
        store.writeBool(QStringLiteral("Visible"), !widget->isHidden());
        store.writeInteger(QStringLiteral("Left"), widget->x());
        store.writeInteger(QStringLiteral("Top"), widget->y());
        // The position along the line: x for top and bottom docks, y for side ones. A top bar at
        // (120, 28), with another bar at y 0, stores DockPos 120 and DockRow 1.
        store.writeInteger(QStringLiteral("DockPos"), horizontal(area) ? widget->x() : widget->y());
        // Dock widgets and floating toolbars always store row 0.
        store.writeInteger(QStringLiteral("DockRow"), bar && !floating ? dockRow(form, bar) : 0);
        store.writeBool(QStringLiteral("Floating"), floating);
        // Only dock widgets get these four sizes. The same current size is written to both pairs,
        // and the loader picks the pair that suits the dock's orientation.
        if (!bar) {
            store.writeInteger(QStringLiteral("DockedWidth"), widget->width());
            store.writeInteger(QStringLiteral("DockedHeight"), widget->height());
            store.writeInteger(QStringLiteral("SplitWidth"), widget->width());
            store.writeInteger(QStringLiteral("SplitHeight"), widget->height());
        }
        // A floating widget stores an empty DockName. On loading this maps to NoToolBarArea, so
        // the widget keeps its current area.
        store.writeString(QStringLiteral("DockName"), floating ? QString() : dockAreaName(area));
        store.closeKey();
    }
}

void LoadDockLayout(RegistryStore &store, QMainWindow *form, const QString &key)
{
    std::vector<DockPlacement> toolBars;
    const auto widgets = dockables(form);
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        QWidget *widget = *it;
        const QString widgetKey = subKey(key, widget->objectName());
        // A widget with no stored subkey keeps the place it has now.
        if (!store.keyExists(widgetKey))
            continue;
        store.openKey(widgetKey, false);
        auto *bar = qobject_cast<QToolBar *>(widget);
        auto *dock = qobject_cast<QDockWidget *>(widget);
        DockPlacement place{widget, areaOf(form, widget)};
        const Qt::ToolBarArea named = areaByName(store.readString(QStringLiteral("DockName")));
        if (named != Qt::NoToolBarArea && (!bar || bar->isAreaAllowed(named)) &&
            (!dock || dock->isAreaAllowed(toDockArea(named))))
            place.area = named;
        const int height = store.readInteger(QStringLiteral("Height"));
        const int width = store.readInteger(QStringLiteral("Width"));
        const bool visible = store.readBool(QStringLiteral("Visible"));
        // A disabled bar stays hidden whatever was stored.
        place.visible = widget->isEnabled() && visible;
        const int left = store.readInteger(QStringLiteral("Left"));
        const int top = store.readInteger(QStringLiteral("Top"));
        place.pos = store.readInteger(QStringLiteral("DockPos"));
        place.row = store.readInteger(QStringLiteral("DockRow"));
        auto optional = [&](const char *name, int fallback) {
            const QString value = QLatin1String(name);
            return store.valueExists(value) ? store.readInteger(value) : fallback;
        };
        const bool floating = store.readBool(QStringLiteral("Floating"));
        store.closeKey();

        // Bars are placed later, all together, so each dock's lines can be rebuilt in order.
        if (bar) {
            toolBars.push_back(place);
            continue;
        }
        form->addDockWidget(toDockArea(place.area), dock);
        if (floating) {
            dock->setFloating(true);
            // A floating dock takes back its stored Left, Top, Width and Height.
            dock->setGeometry(left, top, width, height);
        } else {
            dock->setFloating(false);
            const bool sideways = !horizontal(place.area);
            // A side dock takes its stored width across and its height along; a top or bottom dock
            // takes the reverse. A size that is missing or not positive skips that resize.
            const int across = optional(sideways ? "DockedWidth" : "DockedHeight", -1);
            const int along = optional(sideways ? "SplitHeight" : "SplitWidth", -1);
            if (across > 0)
                form->resizeDocks({dock}, {across}, sideways ? Qt::Horizontal : Qt::Vertical);
            if (along > 0)
                form->resizeDocks({dock}, {along}, sideways ? Qt::Vertical : Qt::Horizontal);
        }
        // A widget that is disabled ends up hidden whatever "Visible" says.
        dock->setVisible(place.visible);
    }

    // Re-add the bars dock by dock, line by line, in their stored order along the line.
    std::stable_sort(toolBars.begin(), toolBars.end(), [](const auto &a, const auto &b) {
        return std::tie(a.area, a.row, a.pos) < std::tie(b.area, b.row, b.pos);
    });
    // Every bar is removed first, so each addToolBar call appends to the end of its line in the
    // sorted order.
    for (const DockPlacement &place : toolBars)
        form->removeToolBar(static_cast<QToolBar *>(place.widget));
    for (size_t i = 0; i < toolBars.size(); ++i) {
        const DockPlacement &place = toolBars[i];
        auto *bar = static_cast<QToolBar *>(place.widget);
        // A break goes in only between consecutive bars in the same area on different rows. For
        // top bars (row 0, pos 0), (row 0, pos 150), (row 1, pos 0), the break comes before the
        // third. A change of area starts fresh without a break.
        if (i > 0 && toolBars[i - 1].area == place.area && toolBars[i - 1].row != place.row)
            form->addToolBarBreak(place.area);
        form->addToolBar(place.area, bar);
        // removeToolBar leaves the bar hidden, so its visibility is set again after each re-add.
        bar->setVisible(place.visible);
    }
}

// dynamic_cast is needed because ILayoutPersistent is not a QObject, so qobject_cast cannot find
// it. The walk goes no deeper than the first implementing widget on each branch; that widget
// handles its own children. Every level passes the same key along, and each implementer builds its
// own subkey from it.
void SaveControlLayouts(RegistryStore &store, QWidget *control, const QString &key)
{
    for (QObject *child : control->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (auto *persistent = dynamic_cast<ILayoutPersistent *>(widget))
            persistent->saveLayout(store, key);
        else if (!widget->children().isEmpty())
            SaveControlLayouts(store, widget, key);
    }
}

void LoadControlLayouts(RegistryStore &store, QWidget *control, const QString &key)
{
    const QObjectList children = control->children();
    // Children are visited in reverse order here, the opposite of SaveControlLayouts.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *widget = qobject_cast<QWidget *>(*it);
        if (!widget)
            continue;
        if (auto *persistent = dynamic_cast<ILayoutPersistent *>(widget))
            persistent->loadLayout(store, key);
        else if (!widget->children().isEmpty())
            LoadControlLayouts(store, widget, key);
    }
}
