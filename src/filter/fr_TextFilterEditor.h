/*
 * Declares the substring filter editor: a text box and a from-start check box kept in step with
 * its own text condition.
 */
#pragma once
#include "TextFilterCondition.h"
#include "fr_FilterEditor.h"

class QLineEdit;
class QCheckBox;

// "Содержит подстроку:" with "С начала строки".
class TFrameTextFilterEditor : public TFrameFilterEditor {
    Q_OBJECT
public:
    explicit TFrameTextFilterEditor(QWidget *parent = nullptr);

    QLineEdit *edText = nullptr;
    QCheckBox *cbFromStart = nullptr;

protected:
    void showCondition() override;

private:
    filter::TextFilterCondition m_condition;
};
