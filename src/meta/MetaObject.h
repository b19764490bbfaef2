#pragma once
#include "MetaRow.h"
#include "SqlText.h"

#include <QString>
#include <QVariant>

// Base of every catalogue object held in memory: a table, a column, a link or a selector.
class TMetaObject {
public:
    TMetaObject() = default;
    virtual ~TMetaObject();
    TMetaObject(const TMetaObject &) = delete;
    TMetaObject &operator=(const TMetaObject &) = delete;

    // Reads id, Parent_ID, Name, LocalName and Description from the current row;
    // all five must exist. Names are trimmed, the description is not.
    virtual void LoadFromDataSet(const MetaRow &row);
    // An SQL text; empty here.
    virtual QString GetSQL() const;

    static QString QuoteName(const QString &text) { return ::QuoteName(text); }

    qint32 Id = 0;
    qint32 ParentId = 0;
    QString Name;
    QString LocalName;
    QString Description;
};

// One parameter declared by a comment of a table's preparation text.
class TMetaParam {
public:
    virtual ~TMetaParam() = default;

    // "NULL" for a Null value; a number as written; any other text as a quoted literal.
    virtual QString AsSQL() const;

    QString Name;
    QString Marker;        // the whole comment, "/*" through "*/"
    QVariant Value;        // Null (invalid) on creation
    QVariant DefaultValue; // Null when the comment gives none
};
