/*
 * Builds the editor for a date condition made of several ranges. The inherited period controls
 * edit the condition's focused range, and a list beside them shows every stored range. Add,
 * Replace and Delete change the ranges through m_multi and then redraw the list. Picking a row
 * focuses that range and reloads the period controls. Every change ends in notifyChange so the
 * owner sees the new condition.
 */
#include "fr_MultiDateFilterEditor.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TFrameMultiDateFilterEditor::TFrameMultiDateFilterEditor(QWidget *parent,
                                                         filter::DateFilterCondition::Clock today)
    : TFrameDateFilterEditor(&m_multi.Controls, parent), m_multi(std::move(today))
{
    // m_multi is built after the base: the base only keeps its address until now.
    bindCondition(&m_multi);
    auto layout = new QVBoxLayout(this);
    auto top = new QHBoxLayout;
    top->addLayout(periodGrid());
    auto side = new QVBoxLayout;
    lbRanges = new QListWidget(this);
    lbRanges->setObjectName(QStringLiteral("lbRanges"));
    side->addWidget(lbRanges);
    auto buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnReplace = new QPushButton(QStringLiteral("Заменить"), this);
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    btnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnReplace);
    buttons->addWidget(btnDelete);
    side->addLayout(buttons);
    top->addLayout(side);
    layout->addLayout(top);
    layout->addStretch();
    layout->addLayout(addCommonStrip(&m_multi.Controls.Empty, &m_multi.Controls.Inverted));

    connect(btnAdd, &QPushButton::clicked, this, &TFrameMultiDateFilterEditor::AddRange);
    connect(btnReplace, &QPushButton::clicked, this, &TFrameMultiDateFilterEditor::ReplaceRange);
    connect(btnDelete, &QPushButton::clicked, this, &TFrameMultiDateFilterEditor::DeleteRange);
    // A row of -1 only updates the buttons. The base showCondition is called directly, so the list
    // is not compared and rebuilt while its selection is changing.
    connect(lbRanges, &QListWidget::currentRowChanged, this, [this](int row) {
        updateButtons();
        if (row < 0)
            return;
        m_multi.Focus(row);
        TFrameDateFilterEditor::showCondition();
        notifyChange();
    });
    // Fills the period controls and the list from the condition bound above.
    showCondition();
    updateButtons();
}

void TFrameMultiDateFilterEditor::AddRange()
{
    // The list is redrawn, keeping the current row, only when Add reports a change.
    if (m_multi.Add())
        showRanges(lbRanges->currentRow());
    notifyChange();
}

void TFrameMultiDateFilterEditor::ReplaceRange()
{
    const int row = lbRanges->currentRow();
    // Replace is tried only with a row selected, and the same row stays selected after the redraw.
    if (row >= 0 && m_multi.Replace(row))
        showRanges(row);
    notifyChange();
}

void TFrameMultiDateFilterEditor::DeleteRange()
{
    const int row = lbRanges->currentRow();
    if (row < 0)
        return;
    // Remove gives the row to select next, or a negative value for none. Redrawing with no
    // selection first means setCurrentRow below emits currentRowChanged, whose handler loads that
    // range into the controls.
    const int next = m_multi.Remove(row);
    showRanges(-1);
    if (next >= 0)
        lbRanges->setCurrentRow(next);
    updateButtons();
    notifyChange();
}

void TFrameMultiDateFilterEditor::showRanges(int focus)
{
    // Signals are blocked so that clearing and refilling the list does not run the row handler and
    // refocus the condition. The buttons are therefore updated by hand at the end.
    const QSignalBlocker block(lbRanges);
    lbRanges->clear();
    for (const auto &range : m_multi.Ranges)
        lbRanges->addItem(filter::MultiDateFilterCondition::RangeCaption(range));
    if (focus >= 0 && focus < lbRanges->count())
        lbRanges->setCurrentRow(focus);
    updateButtons();
}

void TFrameMultiDateFilterEditor::updateButtons()
{
    const bool focused = lbRanges->currentRow() >= 0;
    btnReplace->setEnabled(focused);
    btnDelete->setEnabled(focused);
}

void TFrameMultiDateFilterEditor::showCondition()
{
    TFrameDateFilterEditor::showCondition();
    // Before the list widget exists, only the period controls are refreshed.
    if (!lbRanges)
        return;
    // The list is rebuilt only when its captions differ from the condition's ranges, for example
    // after the condition was replaced from outside. An unchanged list keeps the user's selection.
    bool same = lbRanges->count() == int(m_multi.Ranges.size());
    for (int i = 0; same && i < lbRanges->count(); ++i)
        same = lbRanges->item(i)->text() ==
               filter::MultiDateFilterCondition::RangeCaption(m_multi.Ranges[size_t(i)]);
    if (!same)
        showRanges(-1);
}
