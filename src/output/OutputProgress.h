#pragma once
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

// The wait cursor and a progress dialog with a cancel button for a long export or print
// preparation; the dialog appears only when the work lasts.
class OutputProgress {
public:
    OutputProgress(const QString &text, QWidget *parent);
    ~OutputProgress();
    // False once the user cancelled.
    bool step(int done, int total);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};
