#pragma once
#include "FilterCondition.h"
#include "meta/ResultIDs.h"

#include <QList>

namespace filter {

// The checked records of a linked table, with "Пустые" and "Инверсия". The text has no
// markers: it is read back from its SQL words.
class LinkFilterCondition : public FilterCondition {
public:
    TResultIDs SelectedIds;
    bool Empty = false;
    bool Inverted = false;

    bool IsActive() const override { return SelectedIds.GetCount() > 0 || Empty; }
    bool IsInverted() const override { return Inverted; }
    // Restores Empty, Inverted and SelectedIds; the editor then checks its entries (and
    // the entries below them) from SelectedIds.
    void SetSaveText(const QString &text) override;
    void Clear() override;
    QString Describe() const override;

    // The quick link filter's condition: field + " in (" + ids in the given order + ")",
    // empty for no ids.
    static QString QuickFilterText(const QString &fieldName, const QList<qint32> &ids);

protected:
    QString TextOver(const QString &fieldName) const override;
};

} // namespace filter
