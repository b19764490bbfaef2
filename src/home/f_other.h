/*
 * Other-items journal form: an item journal built with the name string "TFormOther".
 */
#pragma once
#include "HomeJournal.h"

// The other journal.
class TFormOther : public THomeItemJournal {
    Q_OBJECT
public:
    explicit TFormOther(QWidget *parent = nullptr)
        : THomeItemJournal(QStringLiteral("TFormOther"), parent)
    {
    }
};
