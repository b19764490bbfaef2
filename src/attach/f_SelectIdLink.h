#pragma once
#include <QDialog>

class QPushButton;
class TFrameSelectLink;

// Chooses the one linked record that many rows get at once. OK needs a focused record.
class TFormSelectIdLink : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelectIdLink(QWidget *parent = nullptr);

    // The record chosen in this showing; -1 when none is.
    qint32 SelectedId() const;
    // Focuses the record of that id; false when the list does not show it.
    bool Select(qint32 id);

    TFrameSelectLink *FrameSelectLink;
    QPushButton *btnOK, *btnCancel;
};
