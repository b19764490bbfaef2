#pragma once
#include "f_RegisterBrowserBase.h"

#include <QList>

namespace widgets {
class TreeList;
}

// The register browser over a tree list for hierarchical registers: records under their
// Parent_ID, a sub-level added under the current record, records cut and pasted under
// another (or to the root) by changing Parent_ID, a footer, expand and collapse.
class TFormTreeRegisterBrowser : public TFormRegisterBrowserBase {
    Q_OBJECT
public:
    explicit TFormTreeRegisterBrowser(const QString &localName = {}, QWidget *parent = nullptr);

    void UpdateActions() override;
    // Remembers the checked records (modes 2 and 3) or the current one.
    void CutNodes();
    // Moves the cut records under the current record; targetRoot: to the root. A record is
    // never moved under itself or its own descendants.
    void PasteNodes(bool targetRoot);
    QList<qint64> CutIds() const { return m_cut; }

    widgets::TreeList *tlRegister;
    QAction *actAddChild, *actCutNodes, *actPasteNodes, *actPasteToRoot, *actFooter, *actFullExpand,
        *actFullColapse;

private:
    QList<qint64> m_cut;
};
