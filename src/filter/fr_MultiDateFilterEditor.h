#pragma once
#include "MultiDateFilterCondition.h"
#include "fr_DateFilterEditor.h"

class QListWidget;
class QPushButton;

// Several periods joined by or: the period controls and, beside them, the list of ranges
// with "Добавить", "Заменить" and "Удалить".
class TFrameMultiDateFilterEditor : public TFrameDateFilterEditor {
    Q_OBJECT
public:
    explicit TFrameMultiDateFilterEditor(QWidget *parent = nullptr,
                                         filter::DateFilterCondition::Clock today = {});

    filter::MultiDateFilterCondition &Ranges() { return m_multi; }

    QListWidget *lbRanges = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnDelete = nullptr;

    void AddRange();
    void ReplaceRange();
    void DeleteRange();

protected:
    void showCondition() override;

private:
    void showRanges(int focus);
    void updateButtons();

    filter::MultiDateFilterCondition m_multi;
};
