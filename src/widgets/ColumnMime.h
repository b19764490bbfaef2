#pragma once
#include <QMimeData>

namespace widgets {

// A grid column carried by a drag between the header and the group panel.
inline const QString kColumnMimeType = QStringLiteral("application/x-lumbrel-grid-column");

inline QMimeData *columnMime(int column)
{
    auto *mime = new QMimeData;
    mime->setData(kColumnMimeType, QByteArray::number(column));
    return mime;
}

inline int columnOfMime(const QMimeData *mime)
{
    return mime && mime->hasFormat(kColumnMimeType) ? mime->data(kColumnMimeType).toInt() : -1;
}

} // namespace widgets
