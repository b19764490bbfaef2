#pragma once
#include <QString>
#include <QVariantMap>

namespace db {
class Query;
class Field;
} // namespace db

// The current row of a catalogue result set as the meta objects read it. Field names ignore
// letter case. Reading a field the row does not have throws db::DbError, which aborts a load.
class MetaRow {
public:
    virtual ~MetaRow() = default;
    virtual bool hasField(const QString &name) const = 0;
    virtual bool isBooleanField(const QString &name) const = 0;
    virtual bool isNull(const QString &name) const = 0;
    // Null reads as 0, "" or false.
    virtual qint64 asInteger(const QString &name) const = 0;
    virtual QString asString(const QString &name) const = 0;
    virtual bool asBoolean(const QString &name) const = 0;
};

// The current row of an open db::Query.
class QueryRow : public MetaRow {
public:
    explicit QueryRow(db::Query &query) : m_query(query) {}
    bool hasField(const QString &name) const override;
    bool isBooleanField(const QString &name) const override;
    bool isNull(const QString &name) const override;
    qint64 asInteger(const QString &name) const override;
    QString asString(const QString &name) const override;
    bool asBoolean(const QString &name) const override;

private:
    db::Field &field(const QString &name) const;
    db::Query &m_query;
};

// A row given as name/value pairs: built by hand where no result set is at hand.
// A bool value makes a boolean field; an invalid QVariant is Null.
class VariantRow : public MetaRow {
public:
    VariantRow() = default;
    explicit VariantRow(const QVariantMap &values);
    VariantRow &set(const QString &name, const QVariant &value);

    bool hasField(const QString &name) const override;
    bool isBooleanField(const QString &name) const override;
    bool isNull(const QString &name) const override;
    qint64 asInteger(const QString &name) const override;
    QString asString(const QString &name) const override;
    bool asBoolean(const QString &name) const override;

private:
    QVariant value(const QString &name) const;
    QVariantMap m_values; // keys upper-cased
};
