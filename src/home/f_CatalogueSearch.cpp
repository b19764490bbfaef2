/*
 * Searches the catalogue as the user types and opens the chosen hit in its journal. A debounce
 * timer turns edits into Search calls, which fill the inherited grid through showRows and put the
 * hit count in the status bar. Enter, a double click or the grid action calls OpenCurrent, which
 * hands the hit's journal kind and row id to the OpenRow callback. EnsureIndex stands apart and
 * builds the search index on demand.
 */
#include "f_CatalogueSearch.h"

#include "CatalogueSearch.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

TFormCatalogueSearch::TFormCatalogueSearch(db::Connection *connection, QWidget *parent)
    : THomeToolWindow(connection, QStringLiteral("Поиск по каталогу"), parent)
{
    setObjectName(QStringLiteral("FormCatalogueSearch"));
    m_grid->setObjectName(QStringLiteral("grdFound"));
    resize(800, 500);

    m_box = new QLineEdit(this);
    m_box->setObjectName(QStringLiteral("edSearch"));
    m_box->setPlaceholderText(QStringLiteral("Название, автор, исполнитель, примечание или имя"));
    m_box->setClearButtonEnabled(true);
    auto *bar = addToolBar(QStringLiteral("Поиск"));
    bar->setObjectName(QStringLiteral("tbSearch"));
    bar->setMovable(false);
    bar->addWidget(m_box);

    // Return and the keypad's Enter both open the current hit while the grid has focus.
    actOpen = makeGridAction("actOpen", QStringLiteral("Открыть в журнале"),
                             {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(actOpen, &QAction::triggered, this, &TFormCatalogueSearch::OpenCurrent);
    connect(m_grid, &widgets::GroupingGrid::rowActivated, this, &TFormCatalogueSearch::OpenCurrent);

    // Every edit restarts this single-shot timer, so Search runs once, 150 ms after the last
    // keystroke, rather than once per character.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(150);
    connect(m_typing, &QTimer::timeout, this, &TFormCatalogueSearch::Search);
    connect(m_box, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    connect(m_box, &QLineEdit::returnPressed, this, [this] {
        // A search still pending from typing runs now, so Enter opens a hit for the text as it
        // stands; with no current row the first hit is taken.
        if (m_typing->isActive()) {
            m_typing->stop();
            Search();
        }
        if (m_grid->currentSourceRow() < 0 && m_dataset->rowCount() > 0)
            m_grid->setCurrentSourceRow(0);
        OpenCurrent();
    });
    // Down from the box goes to the hits.
    m_box->installEventFilter(this);
}

TFormCatalogueSearch::~TFormCatalogueSearch() = default;

bool TFormCatalogueSearch::EnsureIndex()
{
    if (!m_connection)
        return false;
    try {
        if (home::HasSearchIndex(*m_connection))
            return true;
        QProgressDialog progress(QStringLiteral("Построение указателя для поиска по каталогу..."),
                                 QStringLiteral("Отмена"), 0, 100, this);
        progress.setWindowTitle(windowTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        WaitCursor wait;
        // The percentage uses 64-bit arithmetic, so 250 of 1000 gives 25, and a zero total shows
        // 100. Returning false after Cancel asks the builder to stop, and its result is what this
        // method returns.
        const bool built = home::BuildSearchIndex(*m_connection, [&](qint64 done, qint64 total) {
            progress.setValue(total > 0 ? int(done * 100 / total) : 100);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
        return built;
    } catch (const std::exception &error) {
        ShowError(error);
        return false;
    }
}

void TFormCatalogueSearch::Search()
{
    m_typing->stop();
    const QString text = m_box->text();
    showRows(
        [&text](db::Query &query) {
            // Text that yields no match expression leaves the query closed, so the count below is
            // zero.
            if (home::SearchMatchExpression(text).isEmpty())
                query.close();
            else
                home::OpenSearch(query, text);
        },
        {{"Journal", 110}, {"Body", 640}}, "Journal");
    const int rows = m_query->isOpen() ? m_query->recordCount() : 0;
    statusBar()->showMessage(text.trimmed().isEmpty() ? QString()
                             : rows == 0 ? QStringLiteral("Ничего не найдено")
                                         : QStringLiteral("Найдено: %1").arg(rows));
}

void TFormCatalogueSearch::OpenCurrent()
{
    const int row = m_grid->currentSourceRow();
    if (row < 0 || !m_query->isOpen() || row >= m_query->recordCount() || !OpenRow)
        return;
    // The dataset id packs the journal kind and the row id into one 64-bit key, which
    // home::SearchKind and home::SearchRowId take apart.
    const qint64 key = m_dataset->idAt(row);
    OpenRow(home::SearchKind(key), home::SearchRowId(key));
}

bool TFormCatalogueSearch::eventFilter(QObject *watched, QEvent *event)
{
    // When there are hits, Down in the box moves focus to the grid and picks the first hit if none
    // is current; returning true keeps the box from handling the key.
    if (watched == m_box && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && m_dataset->rowCount() > 0) {
        if (m_grid->currentSourceRow() < 0)
            m_grid->setCurrentSourceRow(0);
        m_grid->view()->setFocus();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
