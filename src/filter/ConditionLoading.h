#pragma once
#include "FilterCondition.h"

#include <vector>

namespace filter {

// One stored condition of a saved filter on its way back into its editor's state.
struct StoredCondition {
    QString Name; // how the user knows the column (the node's caption)
    FilterCondition *Condition = nullptr;
    QString Text; // the stored text (`_FilterData`.Data)
};

struct ConditionLoadError {
    QString Name;
    QString Message;
};

// Reads every stored text into its condition, in order. A text that cannot be read leaves
// its condition as it was and is reported; the others still load.
std::vector<ConditionLoadError> ReadStoredConditions(const std::vector<StoredCondition> &items);

// The message for the user: "Фильтр «name» загружен не полностью:" and one line per
// condition, "«column»: reason".
QString LoadErrorsText(const QString &filterName, const std::vector<ConditionLoadError> &errors);

} // namespace filter
