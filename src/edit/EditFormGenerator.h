#pragma once
#include <QString>
#include <memory>

class TFormEditTemplate;
class TMetaTable;

namespace db {
class Query;
}

// Builds an edit form at run time from a table's metadata: one editor per column, all on the
// first page. One generator per browser; each Generate replaces the form made before.
class TEditFormGenerator {
public:
    TEditFormGenerator(TMetaTable *table, db::Query *dataSet);
    ~TEditFormGenerator();

    // Frees the last form and, when the dataset is open, builds and prepares a new one
    // (mode 1 edits the current row, 0 adds); Form stays null otherwise.
    void Generate(int mode, qint32 parentId, qint32 linkValue, const QString &linkColumn);
    // No form, or a form without a single generated editor.
    bool HasNoEditors() const;

    TMetaTable *Table;
    db::Query *DataSet;
    bool ExtendedOnlyOption = false;
    bool RegisterModeOption = false;
    std::unique_ptr<TFormEditTemplate> Form;
};

// Height of a generated form with count editors on a screen of screenHeight pixels.
int GeneratedFormHeight(int count, int screenHeight);
