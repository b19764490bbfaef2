#pragma once
#include "HomeEditForm.h"

// A recording: its content, carrier, notes and category. The video form is the same over
// the video columns and dictionaries.
class TFormRecordingEdit : public THomeEditForm {
    Q_OBJECT
public:
    struct Design {
        QString caption;
        QString carrierColumn; // ID_TypeAudio, ID_TypeVideo
        QString carrierDictionary;
        QString categoryColumn; // category_id, Category_id
        QString categoryDictionary;
    };
    TFormRecordingEdit(const Design &design, QWidget *parent);
    QPlainTextEdit *edSolution;
    TDictionaryLookup *cbCarrier;
    QPlainTextEdit *edDopInfo;
    TDictionaryLookup *cbCategory_id;
};

class TFormAudioEdit : public TFormRecordingEdit {
    Q_OBJECT
public:
    explicit TFormAudioEdit(QWidget *parent = nullptr);
    TDictionaryLookup *cbID_TypeAudio;
};
