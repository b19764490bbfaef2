#pragma once
#include <QString>
#include <stdexcept>

namespace filter {

// A stored condition text that cannot be read back: a number or date that is not one, a
// marker without its pair. Carries a message for the user.
class FilterTextError : public std::runtime_error {
public:
    explicit FilterTextError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The state behind one filter editor: what its controls hold, the condition text it writes
// over a field name, and the reading of that text back. Editor frames bind their controls
// to one of these and forward the editor operations.
class FilterCondition {
public:
    virtual ~FilterCondition() = default;

    // The SQL expression of the column the condition is about.
    QString FieldName;

    virtual bool IsActive() const = 0;
    virtual bool IsInverted() const = 0;
    // The condition over FieldName; empty when there is none.
    QString GetFilterText() const { return TextOver(FieldName); }
    QString GetFilterTextFor(const QString &fieldName) const { return TextOver(fieldName); }
    // What a saved filter stores: the condition itself.
    QString GetSaveText() const { return GetFilterText(); }
    // Restores the state from a stored text. Throws FilterTextError for a damaged text and
    // then leaves the state as it was.
    virtual void SetSaveText(const QString &text) = 0;
    virtual void Clear() = 0;
    // The state the condition text carries, readable; for messages and comparisons.
    virtual QString Describe() const = 0;

protected:
    virtual QString TextOver(const QString &fieldName) const = 0;
};

} // namespace filter
