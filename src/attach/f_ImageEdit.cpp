/*
 * Builds the picture dialog. Callers set it up with Prepare before each showing: Prepare sets the
 * purpose, the picture, its extension and the description, and arms an automatic file request when
 * adding. Loading goes through the open dialog and GraphicsList().LoadFromFile and replaces the
 * held picture only on success. Saving writes the stored bytes unchanged. The context menu and a
 * double-click on the picture reach the same load and save slots. OK accepts only while a picture
 * is held, so after acceptance Picture(), Extension() and Description() are filled.
 */
#include "f_ImageEdit.h"

#include "PictureView.h"
#include "platform/messages/Messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

TFormImageEdit::TFormImageEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormImageEdit"));
    setWindowTitle(QStringLiteral("Редактирование изображения"));
    resize(480, 420);
    auto *layout = new QVBoxLayout(this);
    imgPicture = new TPictureView(this);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    imgPicture->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(imgPicture, 1);
    auto *description = new QHBoxLayout;
    description->addWidget(new QLabel(QStringLiteral("Описание"), this));
    edDescription = new QLineEdit(this);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    // The description field is limited to 255 characters while typing.
    edDescription->setMaxLength(255);
    description->addWidget(edDescription, 1);
    layout->addLayout(description);
    panButtons = new QWidget(this);
    panButtons->setObjectName(QStringLiteral("panButtons"));
    auto *buttons = new QHBoxLayout(panButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("ОК"), panButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), panButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addWidget(panButtons);

    pmPicture = new QMenu(this);
    actLoad = pmPicture->addAction(QStringLiteral("Загрузить..."));
    actLoad->setObjectName(QStringLiteral("actLoad"));
    actSave = pmPicture->addAction(QStringLiteral("Сохранить..."));
    actSave->setObjectName(QStringLiteral("actSave"));
    connect(actLoad, &QAction::triggered, this, &TFormImageEdit::LoadPicture);
    connect(actSave, &QAction::triggered, this, &TFormImageEdit::SavePicture);
    connect(imgPicture, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmPicture->popup(imgPicture->mapToGlobal(pos)); });
    // actLoad is disabled for viewing, so in View a double-click does nothing.
    connect(imgPicture, &TPictureView::doubleClicked, this, [this] {
        if (actLoad->isEnabled())
            LoadPicture();
    });
    connect(btnOK, &QPushButton::clicked, this, &TFormImageEdit::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A fresh dialog is already in Add state; on its first show it asks for a file.
    Prepare(Purpose::Add);
}

void TFormImageEdit::Prepare(Purpose purpose, std::optional<TPicture> picture,
                             const QString &extension, const QString &description)
{
    m_purpose = purpose;
    m_picture = std::move(picture);
    m_extension = extension;
    // Only Add arms the request on show. Edit and View open showing the given picture.
    m_loadOnShow = purpose == Purpose::Add;
    // A stored picture that failed to decode arrives as none and shows as an empty view.
    imgPicture->SetImage(m_picture ? m_picture->Image : QImage());
    edDescription->setText(description);
    // View hides OK and Cancel and locks the description and Load, so the dialog can only be
    // closed.
    const bool view = purpose == Purpose::View;
    edDescription->setEnabled(!view);
    panButtons->setVisible(!view);
    actLoad->setEnabled(!view);
    updateActions();
}

QString TFormImageEdit::Description() const
{
    return edDescription->text();
}

void TFormImageEdit::updateActions()
{
    // Save needs bytes to write, and it is withheld while viewing.
    actSave->setEnabled(m_purpose != Purpose::View && m_picture.has_value());
}

void TFormImageEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_loadOnShow)
        return;
    // The flag is cleared before the deferred call, so showing the same prepared dialog again does
    // not reopen the file dialog; only a new Prepare(Add) arms it.
    m_loadOnShow = false;
    // After the window is up, so that the file dialog opens over it.
    QTimer::singleShot(0, this, &TFormImageEdit::LoadPicture);
}

void TFormImageEdit::LoadPicture()
{
    const QString fileName =
        messages().openFileName(QStringLiteral("Загрузить"), GraphicsList().OpenFilter());
    // An empty name means the file dialog was cancelled; the current picture stays.
    if (fileName.isEmpty())
        return;
    TGraphicsList::FileResult loaded = GraphicsList().LoadFromFile(fileName);
    // On failure the previous picture and extension are kept, and Error gives the reason.
    if (!loaded.Picture) {
        ShowWarning(loaded.Error);
        return;
    }
    m_picture = std::move(loaded.Picture);
    // The extension is kept with its point and in the file name's own letter case.
    m_extension = FileExtension(fileName);
    imgPicture->SetImage(m_picture->Image);
    updateActions();
}

void TFormImageEdit::SavePicture()
{
    if (!m_picture)
        return;
    const TGraphicsList &list = GraphicsList();
    // The suggested name is "image" plus the default extension of the picture's kind, and the
    // filter offers that kind.
    const QString extension = list.DefaultExtension(m_picture->Kind);
    QString fileName =
        messages().saveFileName(QStringLiteral("Сохранить"), list.SaveFilter(m_picture->Kind),
                                QStringLiteral("image") + extension);
    if (fileName.isEmpty())
        return;
    // A name typed without an extension gets the picture's own.
    if (FileExtension(fileName).isEmpty())
        fileName += extension;
    // The complete original file: Qt cannot write every format it reads.
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(m_picture->Bytes) != m_picture->Bytes.size() || !file.commit())
        ShowWarning(
            QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, file.errorString()));
}

void TFormImageEdit::OkClicked()
{
    // Only a picture is required; the description may be empty.
    if (!m_picture) {
        ShowWarning(QStringLiteral("Выберите изображение!!!"));
        return;
    }
    accept();
}
