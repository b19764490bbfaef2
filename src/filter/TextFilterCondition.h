#pragma once
#include "FilterCondition.h"

namespace filter {

// "Содержит подстроку:" with "С начала строки", "Пустые" and "Инверсия".
class TextFilterCondition : public FilterCondition {
public:
    QString Text;           // as typed; blanks at either end do not count
    bool FromStart = false; // "С начала строки"
    bool Empty = false;     // "Пустые"
    bool Inverted = false;  // "Инверсия"

    bool IsActive() const override;
    bool IsInverted() const override { return Inverted; }
    void SetSaveText(const QString &text) override;
    // Keeps "С начала строки".
    void Clear() override;
    QString Describe() const override;

protected:
    QString TextOver(const QString &fieldName) const override;
};

} // namespace filter
