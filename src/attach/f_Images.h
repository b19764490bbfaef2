#pragma once
#include <QAbstractTableModel>
#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTableView;
class TFormImageEdit;

namespace db {
class Query;
}

// The pictures of one record: one preview per row, decoded once when the list is read.
class TImagesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Longest side of a preview; the panel is about 216 pixels wide.
    static constexpr int PreviewSide = 200;

    using QAbstractTableModel::QAbstractTableModel;
    // Re-reads the rows of the query (open or closed).
    void Load(db::Query *query);
    const QImage &Preview(int row) const { return m_rows[size_t(row)].preview; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QImage preview;
        QString extension;
        QString description;
    };
    std::vector<Row> m_rows;
};

// "Изображения": the pictures attached to the record last bound, with adding, changing,
// viewing and deleting through the picture editor.
class TFormImages : public QWidget {
    Q_OBJECT
public:
    explicit TFormImages(QWidget *parent = nullptr);
    ~TFormImages() override;

    // Set by the owner before binding.
    bool ReadOnly = false;
    int TableId() const { return m_tableId; }
    int LineId() const { return m_lineId; }

    void Bind(int tableId, int lineId);

    void AddImage();
    void EditImage();
    void ViewImage();
    void DeleteImage();
    // The picture editor the panel reuses; created on first use.
    TFormImageEdit &Editor();

    db::Query *Query() const { return qryImages.get(); }
    TImagesModel *Model() const { return m_model; }
    int CurrentRow() const;

    QTableView *grdImages;
    QMenu *pmImages;
    QAction *actAdd, *actEdit, *actDelete, *actView;

signals:
    // After every reading of the list.
    void listChanged();

private:
    void open();
    void reopenKeeping(qint64 id);
    void afterDataChange();
    void updateActions();
    bool openNotEmpty() const;
    bool editCurrent(bool viewOnly);
    bool writeImage(bool newRow);

    std::unique_ptr<db::Query> qryImages;
    TImagesModel *m_model;
    TFormImageEdit *m_editor = nullptr;
    int m_tableId = -1;
    int m_lineId = -1;
};
