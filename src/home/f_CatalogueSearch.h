#pragma once
#include "f_ToolWindow.h"

#include <functional>

class QLineEdit;
class QTimer;

// "Поиск по каталогу": one box over every item journal and the people; the hits show as
// the user types, grouped by journal. Enter (in the box: on the first hit) opens the hit's
// row in its journal.
class TFormCatalogueSearch : public THomeToolWindow {
    Q_OBJECT
public:
    explicit TFormCatalogueSearch(db::Connection *connection, QWidget *parent = nullptr);
    ~TFormCatalogueSearch() override;

    // Builds the index when the catalogue has none, with a progress dialog the user may
    // cancel; false when there is no index afterwards (cancelled or failed, the reason told).
    bool EnsureIndex();
    // Runs the search for the box's text now (typing runs it after a short pause).
    void Search();
    void OpenCurrent();

    std::function<void(qint32 kind, qint64 id)> OpenRow;

    QLineEdit *SearchBox() const { return m_box; }
    QAction *actOpen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_box;
    QTimer *m_typing;
};
