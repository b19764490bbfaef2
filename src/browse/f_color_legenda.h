#pragma once
#include <QColor>
#include <QDialog>
#include <QFont>
#include <optional>
#include <vector>

// "Легенда": what the colours of a browser mean, one coloured square and a text per entry.
// A tool window on top of the others; Esc closes it.
class TFormLegenda : public QDialog {
    Q_OBJECT
public:
    explicit TFormLegenda(QWidget *parent = nullptr);

    struct Entry {
        QColor color;
        QString text;
        std::optional<QFont> font;
    };
    void AddEntry(const QColor &color, const QString &text,
                  const std::optional<QFont> &font = std::nullopt);
    int Count() const { return int(m_entries.size()); }
    const Entry &EntryAt(int i) const { return m_entries[size_t(i)]; }

    // Builds a square and a label per entry and sizes the client area to them.
    void LayOut();

private:
    std::vector<Entry> m_entries;
};
