/*
 * Video journal form: an item journal built with the name string "TFormVideo".
 */
#pragma once
#include "HomeJournal.h"

// The video journal.
class TFormVideo : public THomeItemJournal {
    Q_OBJECT
public:
    explicit TFormVideo(QWidget *parent = nullptr)
        : THomeItemJournal(QStringLiteral("TFormVideo"), parent)
    {
    }
};
