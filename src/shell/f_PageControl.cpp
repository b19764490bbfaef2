/*
 * Gives QTabWidget a tab bar with an optional fixed tab width, and lets the user reorder tabs by
 * dragging the current one. An event filter on the bar does this. A left press on the current tab
 * arms the drag, movement past the platform drag distance starts it, and releasing over another
 * tab moves the current tab there.
 */
#include "f_PageControl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>

namespace {

class FixedWidthTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    int fixedWidth = 0;

protected:
    // A positive fixedWidth replaces the width of the style's hint for the shapes the check
    // admits; the height stays as computed.
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        if (fixedWidth > 0 && shape() <= QTabBar::TriangularSouth)
            size.setWidth(fixedWidth);
        return size;
    }
};

} // namespace

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new FixedWidthTabBar(this));
    tabBar()->installEventFilter(this);
    tabBar()->setMouseTracking(true);
}

void TPageControl::setTabWidth(int width)
{
    // The cast holds because the constructor installed this bar. updateGeometry makes layouts ask
    // for the new hints.
    static_cast<FixedWidthTabBar *>(tabBar())->fixedWidth = width;
    tabBar()->updateGeometry();
    tabBar()->update();
}

int TPageControl::tabWidth() const
{
    return static_cast<FixedWidthTabBar *>(tabBar())->fixedWidth;
}

QWidget *TPageControl::activePage() const
{
    const int index = currentIndex();
    if (index < 0 || !isTabVisible(index))
        return nullptr;
    return widget(index);
}

bool TPageControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != tabBar())
        return QTabWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int index = tabBar()->tabAt(mouse->position().toPoint());
        // This is evaluated before the bar handles the press, so a press that switches to another
        // tab does not arm a drag.
        m_pressedOnActive =
            mouse->button() == Qt::LeftButton && index >= 0 && index == currentIndex();
        m_dragging = false;
        m_pressPos = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressedOnActive && !m_dragging && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - m_pressPos).manhattanLength() >=
                QApplication::startDragDistance()) {
            m_dragging = true;
            tabBar()->setCursor(Qt::DragMoveCursor);
        }
        if (m_dragging)
            return true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool wasDragging = m_dragging;
        m_pressedOnActive = m_dragging = false;
        if (!wasDragging || mouse->button() != Qt::LeftButton)
            break;
        tabBar()->unsetCursor();
        const int target = tabBar()->tabAt(mouse->position().toPoint());
        // Example: with tabs A B C D and A current, a drop on C calls moveTab(0, 2), giving B C A
        // D. A drop outside every tab or on itself changes nothing, but the release is swallowed
        // either way.
        if (target >= 0 && target != currentIndex())
            tabBar()->moveTab(currentIndex(), target);
        return true;
    }
    default:
        break;
    }
    return QTabWidget::eventFilter(watched, event);
}
