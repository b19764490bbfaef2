/*
 * Video edit form type, the recording form with video settings.
 */
#pragma once
#include "f_AudioEdit.h"

class TFormVideoEdit : public TFormRecordingEdit {
    Q_OBJECT
public:
    explicit TFormVideoEdit(QWidget *parent = nullptr);
    TDictionaryLookup *cbID_TypeVideo;
};
