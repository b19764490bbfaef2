#pragma once
#include <QObject>

// Tells whoever counts lendings (the main window's overdue count) that lending rows were
// written: an item given or taken back, a lending row edited, deleted or restored.
class TLendingEvents : public QObject {
    Q_OBJECT
public:
    static TLendingEvents &instance();
    void notify() { emit changed(); }

signals:
    void changed();
};
