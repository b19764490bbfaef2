#pragma once
// Conditions of every kind made for a test, over a fixed today.
#include "filter/BitFilterCondition.h"
#include "filter/DateFilterCondition.h"
#include "filter/LinkFilterCondition.h"
#include "filter/MultiDateFilterCondition.h"
#include "filter/NumericFilterCondition.h"
#include "filter/TextFilterCondition.h"

#include <QDate>
#include <QMetaType>
#include <functional>
#include <memory>
#include <type_traits>

namespace filtertest {

inline QDate fixedToday()
{
    return QDate(2024, 4, 15);
}

template <class C> std::unique_ptr<C> fresh()
{
    if constexpr (std::is_constructible_v<C, filter::DateFilterCondition::Clock>)
        return std::make_unique<C>([] { return fixedToday(); });
    else
        return std::make_unique<C>();
}

// A condition of one kind: set up (configured) or as an editor starts (not configured).
using Maker = std::function<std::unique_ptr<filter::FilterCondition>(bool configured)>;

template <class C> Maker maker(std::function<void(C &)> set)
{
    return [set](bool configured) {
        auto condition = fresh<C>();
        if (configured)
            set(*condition);
        return std::unique_ptr<filter::FilterCondition>(std::move(condition));
    };
}

} // namespace filtertest

Q_DECLARE_METATYPE(filtertest::Maker)
