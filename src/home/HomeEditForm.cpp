/*
 * Lays out labelled editors top-down on the sbMain page of an edit form. Each Add method creates
 * an editor, and Place puts its caption on the same row, moves m_top down and grows the page's
 * minimum height. Arrange moves every editor right of the widest caption and widens the form when
 * needed. Stretch then widens each stretched widget to the right margin. The event filter reruns
 * these on resize, font or style changes, and showEvent rearranges once the form is shown.
 */
#include "HomeEditForm.h"

#include "edit/DictionaryLookup.h"
#include "edit/Editors.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// Pixel layout: captions at x 8, editors from x 150 at least, 8 kept at the right, 6 between rows
// and 8 between a caption and its editor.
constexpr int labelLeft = 8;
constexpr int editorLeft = 150;
constexpr int rightMargin = 8;
constexpr int rowGap = 6;
constexpr int captionGap = 8;

} // namespace

THomeEditForm::THomeEditForm(const QString &caption, QWidget *parent) : TFormEditTemplate(parent)
{
    setWindowTitle(caption);
    sbMain->installEventFilter(this);
}

void THomeEditForm::Place(const QString &label, QWidget *editor, int height)
{
    auto *text = new QLabel(label, sbMain);
    // Named lbl plus the editor's name, for example lblName; the buddy lets the caption's mnemonic
    // focus the editor.
    text->setObjectName(QStringLiteral("lbl") + editor->objectName());
    text->setBuddy(editor);
    text->move(labelLeft, m_top + 3);
    text->adjustSize();
    // Width is the page width less the editor's left and the right margin, never under 80. Arrange
    // moves and restretches it right after.
    editor->setGeometry(editorLeft, m_top, qMax(sbMain->width() - editorLeft - rightMargin, 80),
                        height);
    m_stretched << editor;
    m_captions.append({text, editor});
    // For example, from m_top 8, a 21-high text editor puts the next row at 35.
    m_top += height + rowGap;
    sbMain->setMinimumHeight(m_top);
    Arrange();
}

// The editors start right of the widest caption as the font draws it now, so that no caption
// runs under its editor whatever font the theme gives.
void THomeEditForm::Arrange()
{
    int widest = 0;
    for (const auto &[label, editor] : m_captions) {
        label->adjustSize();
        widest = qMax(widest, label->width());
    }
    // A caption 160 wide gives left = max(150, 8 + 160 + 8) = 176.
    const int left = qMax(editorLeft, labelLeft + widest + captionGap);
    int narrowest = 120; // what a stretched editor keeps at least
    for (const auto &[label, editor] : m_captions) {
        editor->move(left, editor->y());
        // Only editors that keep their own width, such as the 160-wide date editor, can raise the
        // needed width beyond 120.
        if (!m_stretched.contains(editor))
            narrowest = qMax(narrowest, editor->width());
    }
    // A wide caption widens the form rather than squeezing its editors.
    const int needed = left + narrowest + rightMargin;
    sbMain->setMinimumWidth(needed);
    // Before showing, only the minimum width is set; a visible form grows by the shortfall.
    if (isVisible() && sbMain->width() < needed)
        resize(width() + needed - sbMain->width(), height());
    Stretch();
}

int THomeEditForm::EditorLeft() const
{
    // The first editor's x stands for all of them, since Arrange moves every editor to the same
    // left.
    return m_captions.isEmpty() ? editorLeft : m_captions.first().second->x();
}

QLineEdit *THomeEditForm::AddText(const QString &label, const QString &name)
{
    auto *editor = new QLineEdit(sbMain);
    editor->setObjectName(name);
    Place(label, editor, 21);
    return editor;
}

QPlainTextEdit *THomeEditForm::AddMemo(const QString &label, const QString &name, int height)
{
    auto *editor = new QPlainTextEdit(sbMain);
    editor->setObjectName(name);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->setTabChangesFocus(true);
    Place(label, editor, height);
    return editor;
}

TDictionaryLookup *THomeEditForm::AddLookup(const QString &label, const QString &name,
                                            const QString &localName, TSortMode sortMode)
{
    auto *editor = new TDictionaryLookup(sbMain);
    editor->setObjectName(name);
    editor->LocalName = localName;
    editor->SortMode = sortMode;
    editor->BrowseButton()->setVisible(!localName.isEmpty());
    Place(label, editor, 21);
    return editor;
}

TDateTimeEditor *THomeEditForm::AddDate(const QString &label, const QString &name)
{
    auto *editor = new TDateTimeEditor(sbMain);
    editor->setObjectName(name);
    Place(label, editor, 21);
    // Place has stretched it already, so it is set back to 160 and leaves the stretched list,
    // which keeps Stretch from widening it later.
    editor->resize(160, editor->height());
    m_stretched.removeOne(editor);
    return editor;
}

void THomeEditForm::AddSeparator()
{
    auto *line = new QFrame(sbMain);
    // Named by its y, which differs for each separator because m_top only grows.
    line->setObjectName(QStringLiteral("Bevel%1").arg(m_top));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(labelLeft, m_top, qMax(sbMain->width() - labelLeft - rightMargin, 80), 2);
    // Stretched but not in m_captions, so Arrange never moves it from labelLeft.
    m_stretched << line;
    m_top += 2 + rowGap;
    sbMain->setMinimumHeight(m_top);
}

void THomeEditForm::Stretch()
{
    for (QWidget *widget : m_stretched) {
        const int right = sbMain->width() - rightMargin;
        widget->resize(qMax(right - widget->x(), 80), widget->height());
    }
}

void THomeEditForm::showEvent(QShowEvent *event)
{
    TFormEditTemplate::showEvent(event);
    Arrange();
}

bool THomeEditForm::eventFilter(QObject *watched, QEvent *event)
{
    // A resize only restretches; a font or style change can change caption widths, so the full
    // Arrange runs.
    if (watched == sbMain && event->type() == QEvent::Resize)
        Stretch();
    if (watched == sbMain &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        Arrange();
    return TFormEditTemplate::eventFilter(watched, event);
}
