/*
 * Lists the pictures attached to one record (table id and line id) as a one-column table of
 * previews, and edits them through one shared TFormImageEdit. Bind stores the ids and open()
 * re-runs qryImages. TImagesModel::Load then copies each row's extension and description and
 * decodes a preview no larger than PreviewSide, and the model reset refreshes the menu actions.
 * Add and Edit write the editor's full file bytes back through the same query and reopen it,
 * keeping the changed row current. Delete only sets the row's Del flag, which the select filters
 * out. Model rows follow query rows one to one, so a view row is also a query record index.
 */
#include "f_Images.h"

#include "GraphicsList.h"
#include "f_ImageEdit.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "platform/ui/DialogRunner.h"
#include "shell/ConnectInfo.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The preview centred in its cell, drawn as it was decoded.
class PreviewDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base paint is not used for the image: the decoration is drawn here at its decoded size,
    // or smaller when the cell is narrower.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The cell's background and selection only; the picture is drawn below, once.
        QStyleOptionViewItem panel = option;
        initStyleOption(&panel, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
        // Rows whose preview did not decode paint only the background.
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (image.isNull())
            return;
        QSize size = image.size();
        // The preview is only shrunk, never enlarged. Example: a 200×150 preview in a 180×154 cell
        // becomes 180×135 and is placed 9 pixels from the top ((154−135)/2).
        if (size.width() > option.rect.width() || size.height() > option.rect.height())
            size.scale(option.rect.size(), Qt::KeepAspectRatio);
        const QRect target(option.rect.x() + (option.rect.width() - size.width()) / 2,
                           option.rect.y() + (option.rect.height() - size.height()) / 2,
                           size.width(), size.height());
        painter->drawImage(target, image);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        // The height follows the preview plus a 4-pixel margin. An empty row is two text lines
        // high, so it stays visible and clickable.
        const int height = image.isNull() ? option.fontMetrics.height() * 2 : image.height() + 4;
        return {TImagesModel::PreviewSide, height};
    }
};

} // namespace

// All rows are built into a local vector first, and the model is reset only once they are ready,
// so an exception while reading leaves the old rows shown.
void TImagesModel::Load(db::Query *query)
{
    std::vector<Row> rows;
    // A null or closed query gives an empty list; open() uses this after an error.
    if (query && query->isOpen()) {
        // Missing columns throw before the model changes.
        const int img = query->fieldByName(QStringLiteral("Img")).index();
        const int ext = query->fieldByName(QStringLiteral("Extension")).index();
        const int description = query->fieldByName(QStringLiteral("Description")).index();
        const QSize bounds(PreviewSide, PreviewSide);
        // Each row is read by its position from 0 to recordCount − 1, which keeps model rows
        // aligned with query records.
        rows.reserve(size_t(query->recordCount()));
        for (int row = 0; row < query->recordCount(); ++row) {
            Row entry;
            entry.extension = query->stringAt(row, ext);
            entry.description = query->stringAt(row, description);
            // An unreadable picture or an unregistered extension shows as empty.
            entry.preview = GraphicsList().LoadPreview(query->valueAt(row, img).toByteArray(),
                                                       entry.extension, bounds);
            rows.push_back(std::move(entry));
        }
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TImagesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: child indexes have no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TImagesModel::columnCount(const QModelIndex &parent) const
{
    // Column 0 carries the preview and the description; column 1 the extension, hidden in the
    // view.
    return parent.isValid() ? 0 : 2;
}

QVariant TImagesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &row = m_rows[size_t(index.row())];
    // Column 1 answers only DisplayRole.
    if (index.column() == 1)
        return role == Qt::DisplayRole ? QVariant(row.extension) : QVariant();
    switch (role) {
    case Qt::DecorationRole:
        return row.preview;
    case Qt::ToolTipRole:
        // An empty description gives no tooltip rather than an empty one.
        return row.description.isEmpty() ? QVariant() : QVariant(row.description);
    default:
        return {};
    }
}

// The query is created on the connection current at construction; open() rebinds it each time it
// runs.
TFormImages::TFormImages(QWidget *parent)
    : QWidget(parent), qryImages(std::make_unique<db::Query>(ConnectInfo.Connection))
{
    setObjectName(QStringLiteral("FormImages"));
    // The server keeps no order of its own (a changed row moves): the pictures come as added.
    qryImages->setSqlLines({QStringLiteral("select * from _Images"),
                            QStringLiteral("where table_id = :tid and line_id = :lid  and Del = 0"),
                            QStringLiteral("order by id")});
    m_model = new TImagesModel(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grdImages = new QTableView(this);
    grdImages->setObjectName(QStringLiteral("grdImages"));
    grdImages->setModel(m_model);
    // Only the preview column uses the custom delegate.
    grdImages->setItemDelegateForColumn(0, new PreviewDelegate(grdImages));
    grdImages->setColumnHidden(1, true);
    grdImages->horizontalHeader()->hide();
    grdImages->verticalHeader()->hide();
    grdImages->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Row heights come from the delegate's sizeHint, so each row fits its preview.
    grdImages->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdImages->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdImages->setSelectionMode(QAbstractItemView::SingleSelection);
    grdImages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdImages->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(grdImages);

    pmImages = new QMenu(this);
    pmImages->setObjectName(QStringLiteral("pmImages"));
    actAdd = pmImages->addAction(QStringLiteral("Добавить"));
    actAdd->setObjectName(QStringLiteral("actAdd"));
    actEdit = pmImages->addAction(QStringLiteral("Изменить"));
    actEdit->setObjectName(QStringLiteral("actEdit"));
    actDelete = pmImages->addAction(QStringLiteral("Удалить"));
    actDelete->setObjectName(QStringLiteral("actDelete"));
    pmImages->addSeparator();
    actView = pmImages->addAction(QStringLiteral("Просмотреть"));
    actView->setObjectName(QStringLiteral("actView"));
    connect(actAdd, &QAction::triggered, this, &TFormImages::AddImage);
    connect(actEdit, &QAction::triggered, this, &TFormImages::EditImage);
    connect(actDelete, &QAction::triggered, this, &TFormImages::DeleteImage);
    connect(actView, &QAction::triggered, this, &TFormImages::ViewImage);
    connect(grdImages, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The position is given in viewport coordinates, so it is mapped from the viewport, not
        // from the table.
        pmImages->popup(grdImages->viewport()->mapToGlobal(pos));
    });
    // A double-click edits when that is allowed (not ReadOnly) and otherwise only views.
    connect(grdImages, &QAbstractItemView::doubleClicked, this, [this] {
        if (actEdit->isEnabled())
            EditImage();
        else if (actView->isEnabled())
            ViewImage();
    });
    // Each Load ends in a model reset, including an empty load after an error, so the actions
    // follow every read.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFormImages::updateActions);
    updateActions();
}

TFormImages::~TFormImages() = default;

TFormImageEdit &TFormImages::Editor()
{
    // Made on first use with the panel as parent, so Qt deletes it with the panel and every action
    // reuses one dialog.
    if (!m_editor)
        m_editor = new TFormImageEdit(this);
    return *m_editor;
}

void TFormImages::Bind(int tableId, int lineId)
{
    m_tableId = tableId;
    m_lineId = lineId;
    open();
}

void TFormImages::open()
{
    try {
        // Closing first lets the new ids and the connection take effect on a fresh run.
        qryImages->close();
        qryImages->setConnection(ConnectInfo.Connection);
        qryImages->setParam(QStringLiteral("tid"), m_tableId);
        qryImages->setParam(QStringLiteral("lid"), m_lineId);
        qryImages->open();
        // These query properties are set again after every open.
        qryImages->setDynamicProperty(QStringLiteral("Unique Table"), QStringLiteral("_Images"));
        qryImages->setDynamicProperty(QStringLiteral("Update Criteria"), QStringLiteral("0"));
        qryImages->setDynamicProperty(QStringLiteral("Update Resync"), QStringLiteral("15"));
        m_model->Load(qryImages.get());
    } catch (const db::DbError &error) {
        // A catalogue without the table or its columns: the panel stays empty and says why.
        qryImages->close();
        // On failure the model is emptied and the query closed, so Add, Edit, Delete and View all
        // end up disabled.
        m_model->Load(nullptr);
        ShowError(error);
        return;
    }
    // The first row becomes current so Edit and View have a target. With no rows there is no
    // current index and CurrentRow() returns -1.
    if (m_model->rowCount() > 0)
        grdImages->setCurrentIndex(m_model->index(0, 0));
    // Emitted only after a successful read; the error path returns before it.
    emit listChanged();
}

void TFormImages::reopenKeeping(qint64 id)
{
    // open() selects row 0; the loop then moves the selection to the row whose id matches. With no
    // match the first row stays current.
    open();
    for (int row = 0; row < qryImages->recordCount(); ++row)
        if (qryImages->valueAt(row, qryImages->fieldByName(QStringLiteral("id")).index())
                .toLongLong() == id)
            grdImages->setCurrentIndex(m_model->index(row, 0));
}

int TFormImages::CurrentRow() const
{
    const QModelIndex current = grdImages->currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool TFormImages::openNotEmpty() const
{
    return qryImages->isOpen() && qryImages->recordCount() > 0;
}

void TFormImages::updateActions()
{
    const bool open = qryImages->isOpen();
    const bool notEmpty = openNotEmpty();
    // Adding needs only an open query, while editing, deleting and viewing also need at least one
    // row. ReadOnly blocks all but viewing.
    actAdd->setEnabled(open && !ReadOnly);
    actEdit->setEnabled(notEmpty && !ReadOnly);
    actDelete->setEnabled(notEmpty && !ReadOnly);
    actView->setEnabled(notEmpty);
}

void TFormImages::AddImage()
{
    // The enabled state is checked again because these methods are public and can be called
    // without the menu.
    if (!actAdd->isEnabled())
        return;
    TFormImageEdit &editor = Editor();
    editor.Prepare(TFormImageEdit::Purpose::Add);
    // The editor's OK already requires a picture; the extra check guards a picture that is somehow
    // missing.
    if (runDialog(editor) != QDialog::Accepted || !editor.Picture())
        return;
    // The id is taken from the query's current record after post, before open() re-reads the list.
    if (writeImage(true))
        reopenKeeping(qryImages->fieldByName(QStringLiteral("id")).asInteger());
}

// Writes the editor's picture into a new row or the current one; a refusal is told and the
// row's edit given up.
bool TFormImages::writeImage(bool newRow)
{
    // Called only after the editor was accepted with a picture, so Picture() is dereferenced
    // without a check.
    const TFormImageEdit &editor = Editor();
    try {
        // insert() adds a new record; edit() changes the current one, which editCurrent
        // positioned.
        if (newRow)
            qryImages->insert();
        else
            qryImages->edit();
        qryImages->setValue(QStringLiteral("Description"), editor.Description());
        // The owner ids are written on edits too, with the same values, so a row always belongs to
        // the bound record.
        qryImages->setValue(QStringLiteral("table_id"), m_tableId);
        qryImages->setValue(QStringLiteral("line_id"), m_lineId);
        qryImages->setValue(QStringLiteral("Extension"), editor.Extension());
        // The full original file bytes are stored, not the preview.
        qryImages->setValue(QStringLiteral("Img"), editor.Picture()->Bytes);
        qryImages->post();
        return true;
    } catch (const db::DbError &error) {
        // A failed insert or post leaves the dataset in an editing state; cancelling it keeps that
        // pending change out of the next action.
        if (qryImages->state() != db::DatasetState::Browse && qryImages->isOpen())
            qryImages->cancel();
        ShowError(error);
        return false;
    }
}

bool TFormImages::editCurrent(bool viewOnly)
{
    const int row = CurrentRow();
    // A row may be selected while the query is closed or empty after a failed reopen, so both are
    // checked.
    if (row < 0 || !openNotEmpty())
        return false;
    // Moves the query to the selected row so the fields read below, and the later edit() in
    // writeImage, act on that record.
    qryImages->setRecNo(row);
    const QString extension = qryImages->fieldByName(QStringLiteral("Extension")).asString();
    TFormImageEdit &editor = Editor();
    // A stored picture that does not decode is passed as none; the editor then shows nothing and
    // OK asks for a new file.
    editor.Prepare(viewOnly ? TFormImageEdit::Purpose::View : TFormImageEdit::Purpose::Edit,
                   GraphicsList().LoadFromStream(
                       qryImages->fieldByName(QStringLiteral("Img")).asBytes(), extension),
                   extension, qryImages->fieldByName(QStringLiteral("Description")).asString());
    // Returns true only for an accepted edit that holds a picture. Viewing always returns false,
    // so ViewImage never writes.
    return runDialog(editor) == QDialog::Accepted && !viewOnly && editor.Picture();
}

void TFormImages::EditImage()
{
    if (!actEdit->isEnabled() || !editCurrent(false))
        return;
    // The id is read before writing, while the query is still on the edited record, so
    // reopenKeeping can select it again.
    const qint64 id = qryImages->fieldByName(QStringLiteral("id")).asInteger();
    if (writeImage(false))
        reopenKeeping(id);
}

void TFormImages::ViewImage()
{
    if (actView->isEnabled())
        editCurrent(true);
}

void TFormImages::DeleteImage()
{
    const int row = CurrentRow();
    // The row is checked too, since the action can be enabled with no current index.
    if (!actDelete->isEnabled() || row < 0)
        return;
    try {
        // A soft delete: the row is kept with Del set, and the list query, which asks for Del = 0,
        // no longer returns it.
        qryImages->setRecNo(row);
        qryImages->edit();
        qryImages->setValue(QStringLiteral("Del"), true);
        qryImages->post();
    } catch (const db::DbError &error) {
        if (qryImages->state() != db::DatasetState::Browse && qryImages->isOpen())
            qryImages->cancel();
        ShowError(error);
        return;
    }
    // Reopening drops the deleted row and makes the first remaining row current.
    open();
}
