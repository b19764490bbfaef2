#pragma once
// Fills a word-processor template (.docx or .odt) with a record's values and opens the
// filled copy in the desktop's word processor. The template itself is never written: the
// copy goes to the user's cache folder.
#include "WordTemplate.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

// How a filled document reaches the user; tests install one that only records the file.
using DocumentOpener = std::function<bool(const QUrl &)>;
// An empty opener restores QDesktopServices::openUrl.
void setDocumentOpener(DocumentOpener opener);

class TWordExport {
public:
    TWordExport() = default;

    // The template the user chose.
    QString FileName;

    // Reads the template. Tells the user when it is missing, of a format that does not work
    // or unreadable; the document then stays closed.
    void OpenTemplate();
    // Replaces every "@" + names[i] by values[i] (names given with or without the "@").
    void Replace(const QStringList &names, const QStringList &values);
    // Writes the filled copy and opens it; nothing when no document is open.
    void Show();
    bool DocumentOpen() const { return m_open; }
    void CloseDocument();

    // The copy Show wrote, empty before.
    QString FilledFile() const { return m_filled; }
    // The folder filled copies are written to.
    static QString OutputFolder();

private:
    QString freeName() const;

    bool m_open = false;
    output::DocumentFlavour m_flavour = output::DocumentFlavour::WordXml;
    std::vector<output::ZipEntry> m_parts; // the text parts, filled as Replace goes
    std::vector<bool> m_changed;
    QString m_filled;
};
