#pragma once
#include <Qt>

namespace widgets {

// Roles shared by the dataset, grouping and tree models.
enum GridRole {
    RowKindRole = Qt::UserRole + 1, // RowKind
    SourceRowRole,                  // row of the dataset model, -1 for group and footer rows
    StateImageRole,                 // -1 none, 0 unchecked, 1 checked (modes 1 to 3)
    DeletedRole,                    // the row's Del is true
    RawTextRole,                    // text of the raw value, empty for Null and booleans
    GroupCountRole,                 // data rows below a group row
    GroupValueRole                  // raw value of a group row's grouping column
};

enum class RowKind { Data, Group, GroupFooter };

// The grid's numbering, used in the footer menu and in stored layouts.
enum class SummaryType { None = 0, Sum = 1, Min = 2, Max = 3, Count = 4, Average = 5 };

} // namespace widgets
