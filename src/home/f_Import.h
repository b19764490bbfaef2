#pragma once
#include "Import.h"

#include <QDialog>

class QComboBox;
class QFormLayout;
class QLabel;
class QTableWidget;

namespace db {
class Connection;
}

// "Импорт...": a CSV file or a catalogue program's collection file into an item journal.
// The user sees the first rows, picks the journal (a collection file names it) and which
// file column fills each field; everything goes in one transaction with a final report.
class TFormImport : public QDialog {
    Q_OBJECT
public:
    explicit TFormImport(db::Connection *connection, QWidget *parent = nullptr);

    // Reads the file; false (the reason told) when it cannot be read.
    bool LoadFile(const QString &path);
    void ChooseFile();
    // Imports what is loaded with the chosen mapping; false when nothing was written.
    bool Run();
    QString ReportText() const;

    QComboBox *cbCollection;
    QComboBox *cbKind;
    QTableWidget *tblPreview;
    QComboBox *mappingCombo(home::ImportField field) const;
    const home::ImportReport &Report() const { return m_report; }

private:
    void showCollection();
    void rebuildMapping();
    QHash<home::ImportField, int> mapping() const;

    db::Connection *m_connection;
    QList<home::ImportTable> m_tables;
    QLabel *m_file;
    QFormLayout *m_mappingForm;
    QHash<home::ImportField, QComboBox *> m_mapping;
    home::ImportReport m_report;
};
