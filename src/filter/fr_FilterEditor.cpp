/*
 * Implements the shared base of column editors. It holds the field name, a pointer to a subclass's
 * condition and the two flags of the common strip. It forwards activity, inversion and text
 * queries to the condition, answering false or an empty string while none is bound. Each state
 * change updates the condition first, then calls showCondition, then notifyChange.
 */
#include "fr_FilterEditor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

TFrameFilterEditor::TFrameFilterEditor(QWidget *parent) : QFrame(parent)
{
    setMinimumWidth(50);
}

void TFrameFilterEditor::SetFieldName(const QString &name)
{
    m_fieldName = name;
    // A condition bound later takes the name in bindCondition, so the order of the two calls does
    // not matter.
    if (m_condition)
        m_condition->FieldName = name;
}

bool TFrameFilterEditor::IsActive() const
{
    return m_condition && m_condition->IsActive();
}

bool TFrameFilterEditor::IsInverted() const
{
    return m_condition && m_condition->IsInverted();
}

QString TFrameFilterEditor::GetSaveText() const
{
    // The saved text is the same as the filter text.
    return GetFilterText();
}

void TFrameFilterEditor::SetSaveText(const QString &text)
{
    if (!m_condition)
        return;
    m_condition->SetSaveText(text);
    showCondition();
    notifyChange();
}

QString TFrameFilterEditor::GetFilterText() const
{
    return m_condition ? m_condition->GetFilterText() : QString();
}

QString TFrameFilterEditor::GetFilterTextFor(const QString &fieldName)
{
    // Renames the field only for the length of one GetFilterText call, so the text names another
    // column; the old name is put back afterwards.
    const QString kept = m_fieldName;
    SetFieldName(fieldName);
    const QString text = GetFilterText();
    SetFieldName(kept);
    return text;
}

void TFrameFilterEditor::Prepare()
{
    m_prepared = true;
}

void TFrameFilterEditor::Clear()
{
    if (!m_condition)
        return;
    m_condition->Clear();
    showCondition();
    notifyChange();
}

void TFrameFilterEditor::bindCondition(filter::FilterCondition *condition)
{
    m_condition = condition;
    // condition must not be null; it takes the current field name at once.
    condition->FieldName = m_fieldName;
}

QHBoxLayout *TFrameFilterEditor::addCommonStrip(bool *emptyFlag, bool *invertedFlag)
{
    m_emptyFlag = emptyFlag;
    m_invertedFlag = invertedFlag;
    auto strip = new QHBoxLayout;
    cbEmpty = new QCheckBox(QStringLiteral("Пустые"), this);
    cbEmpty->setObjectName(QStringLiteral("cbEmpty"));
    cbInverse = new QCheckBox(QStringLiteral("Инверсия"), this);
    cbInverse->setObjectName(QStringLiteral("cbInverse"));
    strip->addWidget(cbEmpty);
    strip->addWidget(cbInverse);
    strip->addStretch();
    connect(cbEmpty, &QCheckBox::toggled, this, [this](bool on) {
        *m_emptyFlag = on;
        notifyChange();
    });
    connect(cbInverse, &QCheckBox::toggled, this, [this](bool on) {
        *m_invertedFlag = on;
        notifyChange();
    });
    return strip;
}

void TFrameFilterEditor::showCondition()
{
    // Both pairs are null in editors that never added the strip.
    if (cbEmpty && m_emptyFlag) {
        const QSignalBlocker block(cbEmpty);
        cbEmpty->setChecked(*m_emptyFlag);
    }
    if (cbInverse && m_invertedFlag) {
        const QSignalBlocker block(cbInverse);
        cbInverse->setChecked(*m_invertedFlag);
    }
}
