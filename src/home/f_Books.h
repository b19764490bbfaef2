/*
 * Books journal window: the shared item journal under the name TFormBooks.
 */
#pragma once
#include "HomeJournal.h"

// The books journal.
class TFormBooks : public THomeItemJournal {
    Q_OBJECT
public:
    explicit TFormBooks(QWidget *parent = nullptr)
        : THomeItemJournal(QStringLiteral("TFormBooks"), parent)
    {
    }
};
