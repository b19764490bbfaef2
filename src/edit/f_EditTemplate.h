#pragma once
#include "IEditForm.h"

#include <QDialog>

class QAction;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QWidget;
class TEditController;

namespace db {
class DbError;
}

// The modal edit form every edit form descends from: OK, Cancel and "Сохранить и Создать"
// (hidden unless a descendant shows it) below a page control with "Основные значения"
// (designed editors, sbMain) and "Дополнительные значения" (generated editors, sbExt).
class TFormEditTemplate : public QDialog, public IEditForm {
    Q_OBJECT
public:
    explicit TFormEditTemplate(QWidget *parent = nullptr);
    ~TFormEditTemplate() override;

    void PrepareEdit(int mode, db::Query *dataSet, qint32 linkValue, const QString &linkColumn,
                     qint32 parentId) override;
    void SetTable(TMetaTable *table) override;
    TMetaTable *Table() const { return m_table; }

    // OK: check, save, close with Accepted; refused values or a failed save keep it open.
    void OkClicked();
    // Check and save, then prepare an empty add of the same kind; the form stays open.
    void SaveAndCreate();

    QWidget *panBottom;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnSaveAndCreate;
    QTabWidget *pcEdit;
    QWidget *tsMain;
    QWidget *tsExt;
    QScrollArea *sbMainArea;
    QScrollArea *sbExtArea;
    QWidget *sbMain; // content of the first page's scroll area
    QWidget *sbExt;  // content of the second page's
    QAction *actSaveAndCreate;
    TEditController *EditController;
    bool FirstPrepare = true;

protected:
    void showEvent(QShowEvent *event) override;
    // Tells the user why the save failed: the engine's own words unless a form knows better.
    virtual void ShowSaveError(const db::DbError &error);

private:
    bool SaveChecked();
    TMetaTable *m_table = nullptr;
    db::Query *m_dataSet = nullptr;
};
