/*
 * Declares the yes/no editor, which owns its condition by value and exposes both boxes to its
 * owner.
 */
#pragma once
#include "BitFilterCondition.h"
#include "fr_FilterEditor.h"

class QCheckBox;

// "Да" and "Нет", independent of each other.
class TFrameBitFilterEditor : public TFrameFilterEditor {
    Q_OBJECT
public:
    explicit TFrameBitFilterEditor(QWidget *parent = nullptr);

    QCheckBox *cbYes = nullptr;
    QCheckBox *cbNo = nullptr;

protected:
    void showCondition() override;

private:
    filter::BitFilterCondition m_condition;
};
