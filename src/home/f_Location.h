#pragma once
#include "HomeJournal.h"

#include <memory>

// The lending journal: who has which item since when, overdue returns in red.
class TFormLocation : public THomeJournal {
    Q_OBJECT
public:
    explicit TFormLocation(QWidget *parent = nullptr);
    ~TFormLocation() override;

    // Edits, deletions, restores and refreshes may change who is overdue.
    void AddRecord() override;
    void EditRecord() override;
    void DeleteRecord() override;
    void Refresh() override;

protected:
    // Restoring or relinking a lending row that would put an item out twice is refused in
    // the catalogue's own words.
    void ShowDataError(const db::DbError &error) override;

private:
    std::unique_ptr<widgets::ICellStyler> m_styler;
};
