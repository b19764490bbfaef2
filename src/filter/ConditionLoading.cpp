/*
 * Loads the stored texts of a saved filter's conditions, collecting readable failures, and formats
 * them as one message for the user.
 */
#include "ConditionLoading.h"

namespace filter {

std::vector<ConditionLoadError> ReadStoredConditions(const std::vector<StoredCondition> &items)
{
    std::vector<ConditionLoadError> errors;
    for (const StoredCondition &item : items) {
        try {
            // Only FilterTextError is caught; any other exception stops the loading and leaves
            // this function.
            item.Condition->SetSaveText(item.Text);
        } catch (const FilterTextError &error) {
            errors.push_back({item.Name, error.message()});
        }
    }
    return errors;
}

QString LoadErrorsText(const QString &filterName, const std::vector<ConditionLoadError> &errors)
{
    // The heading line comes first, then one line per failed condition.
    QString text = QStringLiteral("Фильтр «%1» загружен не полностью:").arg(filterName);
    for (const ConditionLoadError &error : errors)
        text += QStringLiteral("\n«%1»: %2").arg(error.Name, error.Message);
    return text;
}

} // namespace filter
