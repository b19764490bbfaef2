#pragma once
#include "NumericFilterCondition.h"
#include "fr_FilterEditor.h"

class QLineEdit;

// "Больше или равно:" and "Меньше или равно:", each empty or a number.
class TFrameNumericFilterEditor : public TFrameFilterEditor {
    Q_OBJECT
public:
    explicit TFrameNumericFilterEditor(QWidget *parent = nullptr);

    QLineEdit *edLower = nullptr;
    QLineEdit *edUpper = nullptr;

    // A typed number with "." or the user's decimal separator; nothing for an empty or
    // unreadable text.
    static std::optional<double> ReadEdit(const QString &text);
    static QString ShowValue(const std::optional<double> &value);

protected:
    void showCondition() override;

private:
    filter::NumericFilterCondition m_condition;
};
