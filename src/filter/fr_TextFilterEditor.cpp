/*
 * Edits a substring condition. The text box and the from-start check box write straight into
 * m_condition and report each change, and showCondition copies the condition back into them.
 */
#include "fr_TextFilterEditor.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

TFrameTextFilterEditor::TFrameTextFilterEditor(QWidget *parent) : TFrameFilterEditor(parent)
{
    bindCondition(&m_condition);
    auto layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Содержит подстроку:"), this));
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    layout->addWidget(edText);
    cbFromStart = new QCheckBox(QStringLiteral("С начала строки"), this);
    cbFromStart->setObjectName(QStringLiteral("cbFromStart"));
    layout->addWidget(cbFromStart);
    layout->addStretch();
    layout->addLayout(addCommonStrip(&m_condition.Empty, &m_condition.Inverted));

    connect(edText, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_condition.Text = text;
        notifyChange();
    });
    connect(cbFromStart, &QCheckBox::toggled, this, [this](bool on) {
        m_condition.FromStart = on;
        notifyChange();
    });
}

void TFrameTextFilterEditor::showCondition()
{
    TFrameFilterEditor::showCondition();
    // Blocked so loading the condition into the widgets does not run the handlers above and report
    // a change the user did not make.
    const QSignalBlocker blockText(edText);
    const QSignalBlocker blockStart(cbFromStart);
    edText->setText(m_condition.Text);
    cbFromStart->setChecked(m_condition.FromStart);
}
