#pragma once
#include "fr_LinkFilterEditor.h"

class QTimer;
class TMetaTable;

// The browser's quick filter: the focused record (and everything below it) is the
// condition. Moving through the list refreshes once, 100 ms after the last move.
class TFrameQuickLinkFilter : public TFrameLinkFilterEditor {
    Q_OBJECT
public:
    explicit TFrameQuickLinkFilter(QWidget *parent = nullptr);

    TMetaTable *QuickTable = nullptr;
    bool WithChildren() const;
    void SetWithChildren(bool on);

    bool IsActive() const override;
    QString GetFilterText() const override;

    QTimer *tmrChange = nullptr;
    QAction *actWithChildren = nullptr;

public slots:
    // The timer fired: one change for a run of moves.
    void OnTimer();

private:
    void highlight();
};
