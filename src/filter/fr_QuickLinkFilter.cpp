/*
 * Turns the link filter editor into the quick filter: no check boxes, no empty or inverse options,
 * and the condition is the focused entry, optionally with every entry below it. Moving the current
 * row or toggling "Показывать подуровни" updates the highlight at once and restarts a single-shot
 * timer. As a result, notifyChange fires once, 100 ms after the last such event.
 */
#include "fr_QuickLinkFilter.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

TFrameQuickLinkFilter::TFrameQuickLinkFilter(QWidget *parent) : TFrameLinkFilterEditor(parent)
{
    m_model->SetCheckable(false);
    cbEmpty->hide();
    cbInverse->hide();
    actWithChildren = pmList->addAction(QStringLiteral("Показывать подуровни"));
    actWithChildren->setCheckable(true);
    actWithChildren->setChecked(true);
    tmrChange = new QTimer(this);
    tmrChange->setObjectName(QStringLiteral("tmrChange"));
    tmrChange->setInterval(100);
    tmrChange->setSingleShot(true);
    connect(tmrChange, &QTimer::timeout, this, &TFrameQuickLinkFilter::OnTimer);
    connect(vstList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        highlight();
        // QTimer::start restarts a running timer, so a burst of moves yields one timeout.
        tmrChange->start();
    });
    connect(actWithChildren, &QAction::toggled, this, [this] {
        highlight();
        tmrChange->start();
    });
}

bool TFrameQuickLinkFilter::WithChildren() const
{
    return actWithChildren->isChecked();
}

void TFrameQuickLinkFilter::SetWithChildren(bool on)
{
    actWithChildren->setChecked(on);
}

void TFrameQuickLinkFilter::OnTimer()
{
    tmrChange->stop();
    notifyChange();
}

void TFrameQuickLinkFilter::highlight()
{
    // Without children nothing is highlighted; with them the focused entry is, or -1 when there is
    // none.
    m_model->SetHighlighted(WithChildren() ? FocusedEntry() : -1);
}

bool TFrameQuickLinkFilter::IsActive() const
{
    // Active whenever the list has any entry, whether or not one is focused.
    return m_model->EntryCount() > 0;
}

QString TFrameQuickLinkFilter::GetFilterText() const
{
    int entry = FocusedEntry();
    // With nothing focused, the first entry in tree order is used, and an empty model gives an
    // empty filter text.
    if (entry < 0) {
        if (m_model->TreeOrder().empty())
            return {};
        entry = m_model->TreeOrder().front();
    }
    QList<qint32> ids{m_model->RecordOf(entry).Id};
    if (WithChildren())
        for (int below : m_model->Descendants(entry))
            ids.append(m_model->RecordOf(below).Id);
    return filter::LinkFilterCondition::QuickFilterText(FieldName(), ids);
}
