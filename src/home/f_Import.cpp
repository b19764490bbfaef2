/*
 * Imports rows from a CSV or collection file into an item journal. LoadFile reads the file into
 * one or more tables and fills the collection combo. showCollection previews the chosen table and
 * fixes the journal when the file names one. rebuildMapping builds one column combo for each field
 * of the chosen journal. Run passes a copy of the table, the journal and that mapping to
 * home::ImportRows under a cancellable progress dialog, and keeps the report for ReportText.
 */
#include "f_Import.h"

#include "Lending.h"
#include "platform/messages/Messages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Only the first 20 rows of a table go into the preview; the import takes all rows.
constexpr int previewRows = 20;

// The journals offered, in combo order; each kind code is stored as item data for findData and
// currentData.
const QList<QPair<qint32, QString>> &kinds()
{
    static const QList<QPair<qint32, QString>> list{{home::KindBooks, QStringLiteral("Книги")},
                                                    {home::KindAudio, QStringLiteral("Аудио")},
                                                    {home::KindVideo, QStringLiteral("Видео")},
                                                    {home::KindOther, QStringLiteral("Другое")}};
    return list;
}

} // namespace

TFormImport::TFormImport(db::Connection *connection, QWidget *parent)
    : QDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("FormImport"));
    setWindowTitle(QStringLiteral("Импорт"));
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);

    auto *fileRow = new QHBoxLayout;
    m_file = new QLabel(QStringLiteral("Файл не выбран"), this);
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *choose = new QPushButton(QStringLiteral("Выбрать файл..."), this);
    choose->setObjectName(QStringLiteral("btnChoose"));
    connect(choose, &QPushButton::clicked, this, &TFormImport::ChooseFile);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(choose);
    layout->addLayout(fileRow);

    auto *top = new QFormLayout;
    cbCollection = new QComboBox(this);
    cbCollection->setObjectName(QStringLiteral("cbCollection"));
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    for (const auto &[kind, caption] : kinds())
        cbKind->addItem(caption, kind);
    top->addRow(QStringLiteral("Коллекция"), cbCollection);
    top->addRow(QStringLiteral("Журнал"), cbKind);
    layout->addLayout(top);

    auto *mappingBox = new QGroupBox(QStringLiteral("Столбцы файла"), this);
    m_mappingForm = new QFormLayout(mappingBox);
    layout->addWidget(mappingBox);

    tblPreview = new QTableWidget(this);
    tblPreview->setObjectName(QStringLiteral("tblPreview"));
    tblPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tblPreview, 1);

    auto *buttons = new QDialogButtonBox(this);
    auto *run = buttons->addButton(QStringLiteral("Импорт"), QDialogButtonBox::AcceptRole);
    run->setObjectName(QStringLiteral("btnImport"));
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Run())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cbCollection, &QComboBox::currentIndexChanged, this, &TFormImport::showCollection);
    connect(cbKind, &QComboBox::currentIndexChanged, this, &TFormImport::rebuildMapping);
    // With no file loaded yet, each field's combo offers only "(нет)".
    rebuildMapping();
}

void TFormImport::ChooseFile()
{
    const QString path = messages().openFileName(
        QStringLiteral("Импорт"), QStringLiteral("Списки и коллекции|*.csv;*.txt;*.tc;*.xml"));
    if (!path.isEmpty())
        LoadFile(path);
}

bool TFormImport::LoadFile(const QString &path)
{
    QList<home::ImportTable> tables;
    try {
        WaitCursor wait;
        // Suffixes are compared in lower case. .tc and .xml files are read as collection files
        // that may hold several tables, and anything else as one CSV table.
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("tc") || suffix == QLatin1String("xml"))
            tables = home::ReadCollectionFile(path);
        else
            tables = {home::ReadCsvFile(path)};
    } catch (const std::exception &error) {
        ShowError(QStringLiteral("Файл не прочитан:\n") + QString::fromUtf8(error.what()));
        return false;
    }
    // Only the first table is checked for rows. On any failure the previously loaded tables, label
    // and combos stay as they were.
    if (tables.isEmpty() || tables.first().rows.isEmpty()) {
        ShowWarning(QStringLiteral("В файле нет записей для импорта:\n") + path);
        return false;
    }
    m_tables = tables;
    m_file->setText(path);
    // Signals are blocked while the combo is refilled, so showCollection runs once, below, rather
    // than on each index change.
    const QSignalBlocker block(cbCollection);
    cbCollection->clear();
    for (const home::ImportTable &table : std::as_const(m_tables)) {
        // A table of a known kind is labelled with its journal, so 12 book rows give "Книги: 12
        // записей"; kind 0 gives just "12 записей".
        QString caption = QStringLiteral("%1 записей").arg(table.rows.size());
        for (const auto &[kind, name] : kinds())
            if (kind == table.kind)
                caption = name + QStringLiteral(": ") + caption;
        cbCollection->addItem(caption);
    }
    cbCollection->setEnabled(m_tables.size() > 1);
    showCollection();
    return true;
}

void TFormImport::showCollection()
{
    const int index = qMax(0, cbCollection->currentIndex());
    if (index >= m_tables.size())
        return;
    const home::ImportTable &table = m_tables[index];
    // A table that names its journal selects and locks that journal; kind 0 leaves the choice to
    // the user.
    if (table.kind != 0)
        cbKind->setCurrentIndex(cbKind->findData(table.kind));
    cbKind->setEnabled(table.kind == 0);
    tblPreview->clear();
    tblPreview->setColumnCount(int(table.columns.size()));
    tblPreview->setHorizontalHeaderLabels(table.columns);
    const int rows = qMin<int>(previewRows, int(table.rows.size()));
    tblPreview->setRowCount(rows);
    // Cells past the header count are skipped, and short rows leave their remaining cells empty.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < table.rows[r].size() && c < table.columns.size(); ++c)
            tblPreview->setItem(r, c, new QTableWidgetItem(table.rows[r][c]));
    tblPreview->resizeColumnsToContents();
    // Runs again because the columns to choose from changed, even when the journal did not.
    rebuildMapping();
}

void TFormImport::rebuildMapping()
{
    // Removing form rows deletes their combos, so m_mapping is cleared too, leaving no pointers to
    // deleted combos.
    while (m_mappingForm->rowCount() > 0)
        m_mappingForm->removeRow(0);
    m_mapping.clear();
    const int index = qMax(0, cbCollection->currentIndex());
    const QStringList columns = index < m_tables.size() ? m_tables[index].columns : QStringList();
    for (const home::ImportField field : home::ImportFields(cbKind->currentData().toInt())) {
        auto *combo = new QComboBox(this);
        // The item data is the column index, with -1 for "(нет)". An unnamed column is listed by
        // its 1-based position, so the third shows as "Столбец 3". A guess of -1 selects "(нет)".
        combo->addItem(QStringLiteral("(нет)"), -1);
        for (int c = 0; c < columns.size(); ++c)
            combo->addItem(
                columns[c].isEmpty() ? QStringLiteral("Столбец %1").arg(c + 1) : columns[c], c);
        combo->setCurrentIndex(combo->findData(home::GuessColumn(columns, field)));
        m_mappingForm->addRow(home::ImportFieldCaption(field), combo);
        m_mapping.insert(field, combo);
    }
}

QComboBox *TFormImport::mappingCombo(home::ImportField field) const
{
    return m_mapping.value(field);
}

QHash<home::ImportField, int> TFormImport::mapping() const
{
    QHash<home::ImportField, int> result;
    for (auto it = m_mapping.constBegin(); it != m_mapping.constEnd(); ++it)
        result.insert(it.key(), it.value()->currentData().toInt());
    return result;
}

bool TFormImport::Run()
{
    const int index = qMax(0, cbCollection->currentIndex());
    if (!m_connection || index >= m_tables.size()) {
        ShowWarning(QStringLiteral("Выберите файл для импорта."));
        return false;
    }
    // A field absent from the form also counts as -1, so a journal without a title field cannot be
    // imported.
    if (mapping().value(home::ImportField::Title, -1) < 0) {
        ShowWarning(QStringLiteral("Выберите столбец с названием."));
        return false;
    }
    // A copy is imported with the kind from the journal combo, which for a kind 0 table is the
    // user's choice.
    home::ImportTable table = m_tables[index];
    table.kind = cbKind->currentData().toInt();
    QProgressDialog progress(QStringLiteral("Импорт записей..."), QStringLiteral("Отмена"), 0,
                             int(table.rows.size()), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    bool cancelled = false;
    try {
        WaitCursor wait;
        // The callback moves the bar to the rows done so far and asks ImportRows to stop once
        // Cancel is pressed; ImportRows reports the stop through cancelled.
        m_report = home::ImportRows(
            *m_connection, table, mapping(),
            [&](int done, int) {
                progress.setValue(done);
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            },
            &cancelled);
    } catch (const std::exception &error) {
        progress.reset();
        ShowError(QStringLiteral("Импорт не выполнен, ничего не добавлено:\n") +
                  QString::fromUtf8(error.what()));
        return false;
    }
    progress.reset();
    // A cancelled import returns false without a report, and the dialog stays open.
    if (cancelled)
        return false;
    ShowInfo(ReportText());
    return true;
}

QString TFormImport::ReportText() const
{
    // For example, 5 added, 2 repeats, 1 new category, 3 new people and no loans give five lines,
    // the last "Выдач: 0".
    return QStringLiteral("Добавлено записей: %1\nПропущено повторов: %2\nНовых категорий: %3\n"
                          "Новых людей: %4\nВыдач: %5")
        .arg(m_report.added)
        .arg(m_report.duplicates)
        .arg(m_report.categories)
        .arg(m_report.people)
        .arg(m_report.loans);
}
