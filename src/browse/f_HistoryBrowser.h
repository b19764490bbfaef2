#pragma once
#include "dictionary/f_Browser.h"

#include <QColor>

// Every saved version of one row followed by its current version, one line each, read-only;
// a cell that differs from the line above is drawn black on orange-blue $FFAA00.
class TFormHistoryBrowser : public TFormBrowser {
    Q_OBJECT
public:
    explicit TFormHistoryBrowser(QWidget *parent = nullptr);

    // The colour $FFAA00 of the original palette, which is $BBGGRR: blue FF, green AA, red 00.
    static QColor ChangedColor() { return QColor(0x00, 0xAA, 0xFF); }
    // Whether the cell differs from the same column on the line shown above it (Null
    // differs from a value, two Nulls do not); never on the first line.
    bool IsChanged(int sourceRow, int column) const;
    // The dataset row of the line shown above, -1 for the first line.
    int RowAbove(int sourceRow) const;

    void OpenDictionary(const QString &caption) override;
    void Rebuild() override;
    void Refresh() override;
    void UpdateActions() override;
    void styleCell(int sourceRow, int column, bool selected,
                   widgets::CellStyle &style) const override;

protected:
    void BuildGrid() override;
};
