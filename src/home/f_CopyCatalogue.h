#pragma once
#include <QDialog>
#include <QObject>

class QAction;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class TFormMainTemplate;

// Where "Копировать каталог..." copies the catalogue to: a catalogue file (a new one is
// created) or a catalogue on a PostgreSQL server (server, database, and the operating-system
// user or a server login).
class TFormCopyCatalogue : public QDialog {
    Q_OBJECT
public:
    explicit TFormCopyCatalogue(QWidget *parent = nullptr);

    // The target's connection string; empty when the chosen kind lacks its file or server.
    QString TargetConnectionString() const;
    void ChooseFile();

    QRadioButton *rbFile;
    QLineEdit *edFile;
    QRadioButton *rbServer;
    QLineEdit *edServer;
    QLineEdit *edDatabase;
    QCheckBox *cbIntegrated;
    QLineEdit *edLogin;
    QLineEdit *edPassword;

private:
    void updateControls();
};

// The main window's "Копировать каталог..." (the administrator's only): copies the open
// catalogue into an empty one on the other engine, under a cancellable progress dialog.
class TCatalogueCopyAction : public QObject {
    Q_OBJECT
public:
    explicit TCatalogueCopyAction(TFormMainTemplate *main);

    QAction *actCopyCatalogue;
    void Copy();

private:
    TFormMainTemplate *m_main;
};
