#pragma once
#include "FilterCondition.h"

#include <optional>

namespace filter {

// "Больше или равно:" and "Меньше или равно:", each empty or a number, with "Пустые" and
// "Инверсия".
class NumericFilterCondition : public FilterCondition {
public:
    std::optional<double> Lower;
    std::optional<double> Upper;
    bool Empty = false;
    bool Inverted = false;

    bool IsActive() const override { return Lower || Upper || Empty; }
    bool IsInverted() const override { return Inverted; }
    void SetSaveText(const QString &text) override;
    void Clear() override;
    QString Describe() const override;

protected:
    QString TextOver(const QString &fieldName) const override;
};

} // namespace filter
