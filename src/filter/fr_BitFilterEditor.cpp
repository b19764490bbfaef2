/*
 * Builds the yes/no editor from two independent check boxes and the common empty and inverted
 * strip. Each box writes straight into its own condition and then raises a change. showCondition
 * copies the condition back into the boxes with their signals blocked.
 */
#include "fr_BitFilterEditor.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

TFrameBitFilterEditor::TFrameBitFilterEditor(QWidget *parent) : TFrameFilterEditor(parent)
{
    bindCondition(&m_condition);
    auto layout = new QVBoxLayout(this);
    cbYes = new QCheckBox(QStringLiteral("Да"), this);
    cbYes->setObjectName(QStringLiteral("cbYes"));
    cbNo = new QCheckBox(QStringLiteral("Нет"), this);
    cbNo->setObjectName(QStringLiteral("cbNo"));
    layout->addWidget(cbYes);
    layout->addWidget(cbNo);
    layout->addStretch();
    layout->addLayout(addCommonStrip(&m_condition.Empty, &m_condition.Inverted));
    connect(cbYes, &QCheckBox::toggled, this, [this](bool on) {
        m_condition.Yes = on;
        notifyChange();
    });
    connect(cbNo, &QCheckBox::toggled, this, [this](bool on) {
        m_condition.No = on;
        notifyChange();
    });
}

void TFrameBitFilterEditor::showCondition()
{
    TFrameFilterEditor::showCondition();
    // Blocked so that drawing the condition into the boxes does not write it back or emit changed.
    const QSignalBlocker blockYes(cbYes);
    const QSignalBlocker blockNo(cbNo);
    cbYes->setChecked(m_condition.Yes);
    cbNo->setChecked(m_condition.No);
}
