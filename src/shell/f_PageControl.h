#pragma once
#include <QTabWidget>

class QTabBar;

// The tabbed work area of the main window. Tabs can be hidden and shown; the active tab is
// moved by dragging it onto another tab (a drop anywhere else leaves the order alone).
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);

    // 0: every tab as wide as its caption.
    void setTabWidth(int width);
    int tabWidth() const;

    // The page shown, or none when its tab is hidden or there are no pages.
    QWidget *activePage() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_pressedOnActive = false;
    bool m_dragging = false;
    QPoint m_pressPos;
};
