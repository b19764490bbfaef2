#pragma once
#include "Dictionary.h"
#include "platform/db/Query.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

// A persistent field of a dictionary query: made from the dictionary's result when its
// caption is set, owned by the query's owner under a unique component name ("fld_d...").
class TDictionaryField : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QString FieldName;
    QString Caption;
    bool Visible = true;
    QString DisplayFormat;
    int Size = 0;
    db::FieldType Type = db::FieldType::Unknown;
};

// The query that dictionary windows place on their forms: setting LocalName loads the
// dictionary, takes its statement and gives the query persistent fields shaped like its
// result; opening applies them and makes the joined statement updatable.
class TDictionaryQuery : public QObject, public db::Query {
    Q_OBJECT
public:
    enum Option { doBuildGrid = 0x1, doRefreshSQL = 0x2 };
    Q_DECLARE_FLAGS(Options, Option)

    explicit TDictionaryQuery(QObject *owner = nullptr, db::Connection *connection = nullptr);
    ~TDictionaryQuery() override;

    QString GetLocalName() const { return LocalName; }
    // Loads the dictionary and rebuilds the persistent fields; nothing for the same caption,
    // and only stores an empty one.
    void SetLocalName(const QString &value);
    void SetConnection(db::Connection *connection); // also the dictionary's
    void SetUserId(qint32 userId) { Dictionary->UserId = userId; }
    // Opens (loading the dictionary first when it has no table) or closes.
    void SetActive(bool value);
    void LoadDictionary();
    // In creation order.
    QList<TDictionaryField *> PersistentFields() const;

    QString RightName;
    Options DictionaryOptions = Options(doBuildGrid | doRefreshSQL);
    bool History = false;
    std::unique_ptr<TDictionary> Dictionary;

private:
    void ClearFields();
    void ApplyFields();
    QString LocalName;
    QList<QPointer<TDictionaryField>> m_fields;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDictionaryQuery::Options)
