#pragma once
// The pieces of a word-processor template that hold text, and the filling of their XML:
// "@" + name replaced by a value wherever the name stands as a whole word, also when the
// word processor stored the placeholder in several runs.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace output {

enum class DocumentFlavour { WordXml, OpenDocument };

// One placeholder: the text after "@", and its value (line breaks and tabs become the
// document's own breaks and tabs).
struct Placeholder {
    QString name;
    QString value;
};

// Fills one XML part. Every paragraph is matched as a whole, so a placeholder split over
// runs (spell-check, revision or format boundaries) is found; the value takes the place of
// the placeholder's first character and the format of its run. Where several names match
// at one place, the longest wins; values are never searched again. Names match ignoring
// letter case. `replaced` counts the placeholders replaced.
QByteArray FillXml(const QByteArray &xml, DocumentFlavour flavour,
                   const std::vector<Placeholder> &placeholders, int *replaced = nullptr);

// The text of every paragraph of a part, paragraphs ending with "\n" (for tests and for the
// reader's eye).
QString PlainText(const QByteArray &xml, DocumentFlavour flavour);

class ZipError : public std::runtime_error {
public:
    explicit ZipError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct ZipEntry {
    QString name;
    QByteArray data;
};

// Names of the entries in archive order; throws ZipError.
QStringList ZipEntryNames(const QString &path);
QByteArray ReadZipEntry(const QString &path, const QString &name);
// Writes a new archive; an entry named "mimetype" is stored uncompressed, as the
// OpenDocument format wants it first and plain.
void WriteZip(const QString &path, const std::vector<ZipEntry> &entries);
// Replaces entries of an existing archive in place; the others are kept byte for byte and
// in their order.
void ReplaceZipEntries(const QString &path, const std::vector<ZipEntry> &entries);

// The parts of a template that carry text for its flavour: the body, headers, footers and
// notes of a .docx, the content and styles (headers and footers) of an .odt.
bool IsTextPart(DocumentFlavour flavour, const QString &entryName);

} // namespace output
