#pragma once
#include "FilterCondition.h"

namespace filter {

// "Да" and "Нет", independent of each other, with "Пустые" and "Инверсия".
class BitFilterCondition : public FilterCondition {
public:
    bool Yes = false;
    bool No = false;
    bool Empty = false;
    bool Inverted = false;

    bool IsActive() const override { return Yes || No || Empty; }
    bool IsInverted() const override { return Inverted; }
    void SetSaveText(const QString &text) override;
    void Clear() override;
    QString Describe() const override;

protected:
    QString TextOver(const QString &fieldName) const override;
};

} // namespace filter
