#pragma once
#include "f_RegisterBrowserBase.h"

namespace widgets {
class GroupingGrid;
}

// The register browser with the grouping data grid: group panel, summary footer, group
// footers, expand and collapse. The journals derive from it.
class TFormRegisterBrowser : public TFormRegisterBrowserBase {
    Q_OBJECT
public:
    // An empty localName leaves the browser unbound until OpenRegister.
    explicit TFormRegisterBrowser(const QString &localName = {}, QWidget *parent = nullptr);

    void UpdateActions() override;

    widgets::GroupingGrid *grdRegister;
    QAction *actGroup, *actFooter, *actRowFooter, *actFullExpand, *actFullColapse, *ActPrint;
};
