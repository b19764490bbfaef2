// How the controller finds, makes and wires its editors.
#include "DictionaryLookup.h"
#include "EditController.h"
#include "Editors.h"
#include "meta/MetaTable.h"
#include "meta/SqlText.h"
#include "platform/db/Query.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

namespace {

// The first widget named name (letter case ignored), depth first in child order.
QWidget *findControl(QWidget *parent, const QString &name)
{
    // A null parent finds nothing, which is the case when MainControl is null; a child's whole
    // subtree is searched before its later siblings.
    if (!parent)
        return nullptr;
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (widget->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return widget;
        if (QWidget *found = findControl(widget, name))
            return found;
    }
    return nullptr;
}

TMetaLink *plainLink(TMetaColumn *column)
{
    // Only a link column not governed by a selector counts; a selector-governed link or a column
    // that is no link gives null.
    auto *link = dynamic_cast<TMetaLink *>(column);
    return link && !link->Selector ? link : nullptr;
}

// The scroll area whose content widget control is, if any.
QScrollArea *scrollAreaOf(QWidget *control)
{
    // The first scroll area met going up decides: it is returned only when control is its content
    // widget, otherwise the result is null even if a higher scroll area exists.
    for (QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            return area->widget() == control ? area : nullptr;
    return nullptr;
}

} // namespace

void TEditController::BuildLinks()
{
    for (const QString &line : DataLinkDefs) {
        // Each line splits at its first ';', so a control name keeps any later ';'; lines without
        // one and unknown columns are skipped.
        const int split = line.indexOf(QLatin1Char(';'));
        if (split < 0)
            continue;
        const QString columnName = line.left(split);
        const QString controlName = line.mid(split + 1);
        TMetaColumn *column = Table->FindByName(columnName);
        if (!column)
            continue;
        QWidget *control = findControl(MainControl, controlName);
        // A link is made only when the control exists and the dataset has the column's field; a
        // missing control named X in any case gives a placeholder that keeps GenerateEditors from
        // making an editor for that column.
        if (control && DataSet->findField(column->Name)) {
            auto *link = new TDataLink;
            link->Control = control;
            link->Column = column;
            DataLinks << link;
            auto *lookup = qobject_cast<TDictionaryLookup *>(control);
            auto *selector = dynamic_cast<TMetaSelector *>(column);
            TMetaLink *linkColumn = plainLink(column);
            // A designed lookup keeps SQL it already has and otherwise takes the list from the
            // metadata; a selector-governed link column is neither activated nor bound to the
            // lookup here.
            if (lookup && (selector || linkColumn)) {
                if (lookup->SQL.join(QString()).trimmed().isEmpty())
                    lookup->SQL = QStringList{selector ? selector->GetSQL()
                                                       : linkColumn->GetListSQL(false, true)};
                lookup->SetActive(true);
                lookup->Column = column;
            }
        } else if (!control && controlName.toUpper() == QLatin1String("X")) {
            auto *link = new TDataLink;
            link->Column = column;
            link->Placeholder = true;
            DataLinks << link;
        }
    }
}

void TEditController::GenerateEditors()
{
    int n = 0;
    for (int i = 0; i < DataSet->fieldCount(); ++i) {
        db::Field &field = DataSet->field(i);
        const QString fieldName = field.name();
        // The info suffix is removed so a suffixed field maps to its own column; with both fields
        // present, the LinkOfColumn check below lets only the first one get an editor.
        TMetaColumn *column = Table->FindByName(QString(fieldName).remove(InfoSuffix));
        if (!column || dynamic_cast<TMetaCalcColumn *>(column))
            continue;
        auto *link = dynamic_cast<TMetaLink *>(column);
        if (link && !link->CalcSQL.isEmpty())
            continue;
        if (LinkOfColumn(column->Name))
            continue;
        if (Options.ExtendedOnly && !column->IsCustom)
            continue;
        // Visibility follows the dataset field, except in register mode for links: then the
        // metadata decides, and a selector-governed link is shown only through its info-suffixed
        // field.
        bool visible = field.isVisible();
        if (Options.RegisterMode && link)
            visible = column->Visible &&
                      (!link->Selector || fieldName.contains(InfoSuffix, Qt::CaseInsensitive));
        if (!visible)
            continue;
        QWidget *editor = CreateEditor(field.type(), column);
        if (!editor)
            continue;
        auto *data = new TDataLink;
        data->Control = editor;
        data->Column = column;
        data->Generated = true;
        DataLinks << data;
        PlaceGenerated(editor, column, n);
        ++n;
    }
    GeneratedCount = n;
    // Placeholders are removed only now, after they have blocked generation, walking backwards so
    // takeAt does not shift indices not yet visited.
    for (int i = DataLinks.size() - 1; i >= 0; --i)
        if (DataLinks[i]->Placeholder)
            delete DataLinks.takeAt(i);
    if (ExtControl && n > 0) {
        // Rows are 24 pixels apart from 5, the last 21 high, plus a 5 pixel margin: three editors
        // give 2*24+5+21+5 = 79.
        ExtControl->setMinimumHeight((n - 1) * 24 + 5 + 21 + 5);
        ExtControl->installEventFilter(this);
        FitGeneratedWidths();
    }
    // Both wirings run after every link, generated ones included, exists, because they search
    // DataLinks for the governed and dependent links.
    WireSelectors();
    WireConstraints();
}

QWidget *TEditController::CreateEditor(db::FieldType type, TMetaColumn *column)
{
    QWidget *editor = nullptr;
    QString prefix = QStringLiteral("ed");
    auto *link = dynamic_cast<TMetaLink *>(column);
    auto *selector = dynamic_cast<TMetaSelector *>(column);
    // Link and selector columns get a lookup sorted ascending with its browse button shown; other
    // columns get an editor by field type, and an unlisted type returns null without touching
    // DataLinkDefs.
    if (link || selector) {
        auto *lookup = new TDictionaryLookup(ExtControl);
        lookup->SortMode = TSortMode::smAsc;
        lookup->BrowseButton()->setVisible(true);
        lookup->Column = column;
        if (link) {
            lookup->SQL = QStringList{link->GetListSQL(false, true)};
            if (link->LinkTable) {
                // The sort expression is the link table's line-info text; when it is empty
                // LookupListSQL sorts by Name.
                lookup->SortField = link->LinkTable->GetLineInfoSQL().trimmed();
                lookup->LocalName = link->LinkTable->LocalName;
                lookup->OnlyChlildren = link->LinkTable->SelectOnlyChild;
            }
        } else {
            lookup->SQL = QStringList{selector->GetSQL()};
        }
        // A selector-governed link starts inactive; SelectorChanged gives it SQL and opens it once
        // its selector holds a value.
        if (!link || !link->Selector)
            lookup->SetActive(true);
        editor = lookup;
        prefix = QStringLiteral("cb");
    } else {
        switch (type) {
        case db::FieldType::Text:
        case db::FieldType::WideText:
        case db::FieldType::Memo:
            editor = new QLineEdit(ExtControl);
            break;
        case db::FieldType::Integer:
            editor = new TNumberEditor(true, ExtControl);
            break;
        case db::FieldType::Float:
        case db::FieldType::Currency:
        case db::FieldType::BCD:
            editor = new TNumberEditor(false, ExtControl);
            break;
        case db::FieldType::Boolean:
            editor = new QCheckBox(QString(), ExtControl);
            prefix = QStringLiteral("cb");
            break;
        case db::FieldType::DateTime:
            editor = new TDateTimeEditor(ExtControl);
            break;
        default:
            return nullptr;
        }
    }
    // A line in the same "column;control" form that BuildLinks reads is appended to DataLinkDefs.
    editor->setObjectName(prefix + column->Name);
    DataLinkDefs << column->Name + QLatin1Char(';') + editor->objectName();
    return editor;
}

void TEditController::PlaceGenerated(QWidget *editor, TMetaColumn *column, int n)
{
    // Editors start at x 170 and leave 190 pixels of the width (170 plus a 20 pixel right margin),
    // but are never narrower than 40; captions sit at x 20.
    const int top = n * 24 + 5;
    editor->setParent(ExtControl);
    editor->setGeometry(170, top, qMax(ExtControl->width() - 190, 40), 21);
    editor->show();
    auto *label = new QLabel(column->LocalName, ExtControl);
    label->setObjectName(QStringLiteral("lbl") + column->Name);
    label->setToolTip(column->LocalName);
    label->move(20, top);
    label->show();
    m_generatedWidgets << editor;
    m_generatedLabels << label;
}

// Generated editors keep their right edge 20 pixels from ExtControl's, like anchored controls.
// They start at 170, or right of the widest caption as the font draws it when that is wider,
// up to half the width; a caption that still does not fit is cut and shows its hint.
void TEditController::FitGeneratedWidths()
{
    // The right edge is 20 pixels inside ExtControl, or, when ExtControl is the content of a
    // scroll area showing its vertical bar, 20 pixels inside the area minus the bar's width.
    int right = ExtControl->width() - 20;
    if (QScrollArea *area = scrollAreaOf(ExtControl))
        if (area->verticalScrollBar()->isVisible())
            right = area->width() - area->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 20;
    int widest = 0;
    for (QLabel *label : m_generatedLabels)
        if (label)
            widest = qMax(widest, label->sizeHint().width());
    // With the right edge at 580 the limit is 290: a widest caption of 200 gives 225, one of 400
    // is cut to 290, and one of 100 gives the floor of 170.
    const int left = qMax(170, qMin(20 + widest + 5, right / 2));
    for (QLabel *label : m_generatedLabels)
        if (label)
            label->resize(qMin(label->sizeHint().width(), left - 25), label->sizeHint().height());
    for (QWidget *editor : m_generatedWidgets)
        if (editor)
            editor->setGeometry(left, editor->y(), qMax(right - left, 40), editor->height());
}

bool TEditController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ExtControl &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        FitGeneratedWidths();
    // The event is never consumed; the refit only follows the resize or font change.
    return QObject::eventFilter(watched, event);
}

void TEditController::WireSelectors()
{
    for (TDataLink *link : DataLinks) {
        auto *lookup = qobject_cast<TDictionaryLookup *>(link->Control);
        if (!lookup || !dynamic_cast<TMetaSelector *>(link->Column))
            continue;
        // The selector's earlier handler is kept and called by SelectorChanged after the governed
        // lookup is reset, receiving the governed control.
        link->SavedOnChange = lookup->OnChange;
        lookup->OnChange = [this](QWidget *editor) { SelectorChanged(editor); };
        // Run once now; afterwards each value set on the selector raises it again, the ones from
        // LoadValues included.
        SelectorChanged(lookup);
    }
}

void TEditController::SelectorChanged(QWidget *editor)
{
    TDataLink *own = LinkOf(editor);
    if (!own)
        return;
    const QVariant value = EditorValue(editor);
    TDataLink *governed = nullptr;
    // When several links name the same selector, the last in DataLinks wins and only that one is
    // reconfigured.
    for (TDataLink *link : DataLinks) {
        auto *column = dynamic_cast<TMetaLink *>(link->Column);
        if (column && column->Selector == own->Column)
            governed = link;
    }
    if (!governed)
        return;
    if (auto *lookup = qobject_cast<TDictionaryLookup *>(governed->Control)) {
        // The governed lookup is closed and reopened only when the value equals one of the
        // selector's table ids; that table's list replaces its SQL and its value is cleared, and a
        // Null or unmatched value leaves it closed.
        lookup->SetActive(false);
        auto *selector = static_cast<TMetaSelector *>(own->Column);
        for (TMetaTable *table : selector->Tables) {
            if (value.isValid() && !value.isNull() && table->Id == value.toLongLong()) {
                lookup->SQL = QStringList{table->GetListSQL(false, true)};
                lookup->SetActive(true);
                SetEditorValue(lookup, QVariant());
                lookup->LocalName = table->LocalName;
                break;
            }
        }
    }
    // The saved handler runs even when the governed control is no lookup.
    if (own->SavedOnChange)
        own->SavedOnChange(governed->Control);
}

void TEditController::WireConstraints()
{
    for (TDataLink *link : DataLinks) {
        auto *master = dynamic_cast<TMetaLink *>(link->Column);
        auto *lookup = qobject_cast<TDictionaryLookup *>(link->Control);
        if (!master || !lookup)
            continue;
        // A link lookup is wired as a master only when another link's ConstraintByColumn names its
        // column id; its OnChange is replaced, not chained.
        bool isMaster = false;
        for (const TDataLink *other : DataLinks) {
            auto *column = dynamic_cast<TMetaLink *>(other->Column);
            isMaster = isMaster || (column && column->ConstraintByColumn == master->Id);
        }
        if (!isMaster)
            continue;
        lookup->OnChange = [this](QWidget *editor) { MasterChanged(editor); };
        MasterChanged(lookup);
    }
}

void TEditController::MasterChanged(QWidget *editor)
{
    TDataLink *own = LinkOf(editor);
    if (!own)
        return;
    const QVariant value = EditorValue(editor);
    TDataLink *dependent = nullptr;
    // With several dependents the last in DataLinks wins.
    for (TDataLink *link : DataLinks) {
        auto *column = dynamic_cast<TMetaLink *>(link->Column);
        if (column && column->ConstraintByColumn == own->Column->Id)
            dependent = link;
    }
    auto *lookup = dependent ? qobject_cast<TDictionaryLookup *>(dependent->Control) : nullptr;
    if (!lookup)
        return;
    lookup->SetActive(false);
    // The dependent's list is limited by its own column id and the master's value narrowed to 32
    // bits; a Null master sets -1, which LookupListSQL reads as no limit, and leaves the list
    // closed.
    lookup->ConstraintColumnID = dependent->Column->Id;
    if (value.isValid() && !value.isNull()) {
        lookup->ConstraintValue = qint32(value.toLongLong());
        lookup->SetActive(true);
    } else {
        lookup->ConstraintValue = -1;
    }
    SetEditorValue(lookup, QVariant());
}
