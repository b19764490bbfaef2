/*
 * Video edit form: the recording edit form set up with the video carrier and category
 * dictionaries. Its carrier lookup is also exposed as cbID_TypeVideo.
 */
#include "f_VideoEdit.h"

TFormVideoEdit::TFormVideoEdit(QWidget *parent)
    : TFormRecordingEdit({QStringLiteral("Видео редактирование"), QStringLiteral("ID_TypeVideo"),
                          QStringLiteral("Видеоноситель"), QStringLiteral("Category_id"),
                          QStringLiteral("Категория видео")},
                         parent)
{
    setObjectName(QStringLiteral("FormVideoEdit"));
    cbID_TypeVideo = cbCarrier;
}
