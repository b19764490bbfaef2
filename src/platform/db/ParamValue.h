#pragma once
#include <QByteArray>
#include <QVariant>

namespace db {

// A parameter's value as the engines keep it: booleans -1/0, dates and times as day numbers
// (an invalid date is Null), byte arrays as blobs, anything else as UTF-8 text.
struct ParamValue {
    enum class Kind { Null, Integer, Real, Bytes, Text };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // the blob, or the text in UTF-8
};

ParamValue paramValue(const QVariant &value);

} // namespace db
