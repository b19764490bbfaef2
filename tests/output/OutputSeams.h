#pragma once
// The desktop and the print preview as tests see them, each put back when its guard ends
// (also when a failed check leaves the test early).
#include "output/GridExport.h"
#include "output/GridPrint.h"

#include <QList>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

namespace outputtest {

// The cache folder in a scratch folder; what the export would open is recorded, and the
// desktop has a program for it unless `opens` is false.
struct FakeDesktop {
    QTemporaryDir cache;
    QList<QUrl> opened;
    bool opens = true;
    FakeDesktop()
    {
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        SetUrlOpener([this](const QUrl &url) {
            opened << url;
            return opens;
        });
    }
    ~FakeDesktop()
    {
        SetUrlOpener({});
        qunsetenv("XDG_CACHE_HOME");
    }
};

// What the preview would show; `shown` runs with the dialog and the report when set.
struct FakePreview {
    QString title, dialogTitle;
    int rows = -1, columns = -1;
    std::function<void(GridReport &)> shown;
    FakePreview()
    {
        SetPreviewRunner([this](QPrintPreviewDialog &dialog, GridReport &report) {
            dialogTitle = dialog.windowTitle();
            title = report.title();
            rows = report.rowCount();
            columns = int(report.columns().size());
            if (shown)
                shown(report);
        });
    }
    ~FakePreview() { SetPreviewRunner({}); }
};

} // namespace outputtest
