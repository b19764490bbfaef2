/*
 * Audio journal form: an item journal built with the name string "TFormAudio".
 */
#pragma once
#include "HomeJournal.h"

// The audio journal.
class TFormAudio : public THomeItemJournal {
    Q_OBJECT
public:
    explicit TFormAudio(QWidget *parent = nullptr)
        : THomeItemJournal(QStringLiteral("TFormAudio"), parent)
    {
    }
};
