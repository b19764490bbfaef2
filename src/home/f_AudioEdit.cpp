/*
 * Builds the recording edit form from a Design: the carrier and category columns and their
 * dictionaries change per recording type, while the controls and their order stay the same. The
 * audio form fills in the audio columns.
 */
#include "f_AudioEdit.h"

#include "edit/DictionaryLookup.h"
#include "edit/EditController.h"

TFormRecordingEdit::TFormRecordingEdit(const Design &design, QWidget *parent)
    : THomeEditForm(design.caption, parent)
{
    // The lookup takes its object name from the carrier column, so ID_TypeAudio gives
    // cbID_TypeAudio, and DataLinkDefs pairs the column with the same name.
    const QString carrierName = QStringLiteral("cb") + design.carrierColumn;
    edSolution = AddMemo(QStringLiteral("Содержимое"), QStringLiteral("edSolution"), 60);
    cbCarrier =
        AddLookup(QStringLiteral("Тип"), carrierName, design.carrierDictionary, TSortMode::smNone);
    edDopInfo =
        AddMemo(QStringLiteral("Дополнительная информация"), QStringLiteral("edDopInfo"), 80);
    cbCategory_id = AddLookup(QStringLiteral("Категория"), QStringLiteral("cbCategory_id"),
                              design.categoryDictionary, TSortMode::smNone);
    // Each entry is "column;control name" and binds a field of the row to the control created
    // above.
    EditController->DataLinkDefs = {QStringLiteral("Solution;edSolution"),
                                    design.carrierColumn + QLatin1Char(';') + carrierName,
                                    QStringLiteral("Dop;edDopInfo"),
                                    design.categoryColumn + QStringLiteral(";cbCategory_id")};
}

TFormAudioEdit::TFormAudioEdit(QWidget *parent)
    : TFormRecordingEdit({QStringLiteral("Аудио редактирование"), QStringLiteral("ID_TypeAudio"),
                          QStringLiteral("Аудионоситель"), QStringLiteral("category_id"),
                          QStringLiteral("Категория аудио")},
                         parent)
{
    setObjectName(QStringLiteral("FormAudioEdit"));
    // The alias points at the same lookup, not a second control.
    cbID_TypeAudio = cbCarrier;
}
