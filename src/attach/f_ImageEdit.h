#pragma once
#include "GraphicsList.h"

#include <QDialog>
#include <optional>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class TPictureView;

// "Редактирование изображения": one picture with its description. Shown for adding, it asks
// for a file at once; for editing and viewing it shows the picture it is given.
class TFormImageEdit : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Add, Edit, View };

    explicit TFormImageEdit(QWidget *parent = nullptr);

    // Sets the picture (none when the stored one did not decode), its extension and the
    // description, and what the dialog is for.
    void Prepare(Purpose purpose, std::optional<TPicture> picture = std::nullopt,
                 const QString &extension = {}, const QString &description = {});

    const std::optional<TPicture> &Picture() const { return m_picture; }
    QString Extension() const { return m_extension; }
    QString Description() const;

    // "Загрузить...": a file by the open filter; a file that gives no picture keeps the old
    // one and says why.
    void LoadPicture();
    // "Сохранить...": the stored bytes, unchanged, into the chosen file.
    void SavePicture();
    // "ОК": only with a picture.
    void OkClicked();

    TPictureView *imgPicture;
    QLineEdit *edDescription;
    QWidget *panButtons;
    QPushButton *btnOK, *btnCancel;
    QMenu *pmPicture;
    QAction *actLoad, *actSave;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateActions();
    std::optional<TPicture> m_picture;
    QString m_extension;
    Purpose m_purpose = Purpose::Add;
    bool m_loadOnShow = true;
};
