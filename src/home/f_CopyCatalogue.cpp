/*
 * Lets an administrator copy the open catalogue to a new SQLite file or to a PostgreSQL database.
 * TCatalogueCopyAction adds its action to the main window and rechecks the user's rights when it
 * is triggered. It then runs TFormCopyCatalogue modally and passes the dialog's
 * TargetConnectionString, with the current connection's string, to db::CopyCatalogue. Each copy
 * step drives a cancellable progress dialog. The dialog only gathers and checks the target; no
 * copying happens inside it.
 */
#include "f_CopyCatalogue.h"

#include "platform/db/CatalogueCopy.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "platform/ui/DialogRunner.h"
#include "shell/ConnectInfo.h"
#include "shell/f_MainTemplate.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// True only for an open connection with a non-negative user id whose _users row has IsAdmin set; a
// missing row or any DbError counts as not an administrator.
bool isAdministrator()
{
    if (!ConnectInfo.Connection || !ConnectInfo.Connection->isOpen() || ConnectInfo.UserId < 0)
        return false;
    try {
        db::Query query(ConnectInfo.Connection);
        query.setSql(QStringLiteral("select IsAdmin from _users where id = :uid"));
        query.setParam(QStringLiteral("uid"), ConnectInfo.UserId);
        query.open();
        return !query.isEmpty() && query.field(0).asBoolean();
    } catch (const db::DbError &) {
        return false;
    }
}

} // namespace

TFormCopyCatalogue::TFormCopyCatalogue(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormCopyCatalogue"));
    setWindowTitle(QStringLiteral("Копировать каталог"));
    auto *layout = new QVBoxLayout(this);

    // The file target starts selected; updateControls at the end of the constructor enables the
    // fields to match.
    rbFile = new QRadioButton(QStringLiteral("В файл каталога"), this);
    rbFile->setObjectName(QStringLiteral("rbFile"));
    rbFile->setChecked(true);
    layout->addWidget(rbFile);
    auto *fileRow = new QHBoxLayout;
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnFile"));
    fileRow->addWidget(edFile);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);

    rbServer = new QRadioButton(QStringLiteral("В каталог на сервере PostgreSQL"), this);
    rbServer->setObjectName(QStringLiteral("rbServer"));
    layout->addWidget(rbServer);
    auto *form = new QFormLayout;
    edServer = new QLineEdit(this);
    edServer->setObjectName(QStringLiteral("edServer"));
    edServer->setPlaceholderText(QStringLiteral("сервер или сервер:порт"));
    edDatabase = new QLineEdit(this);
    edDatabase->setObjectName(QStringLiteral("edDatabase"));
    cbIntegrated = new QCheckBox(QStringLiteral("Вход от имени пользователя системы"), this);
    cbIntegrated->setObjectName(QStringLiteral("cbIntegrated"));
    edLogin = new QLineEdit(this);
    edLogin->setObjectName(QStringLiteral("edLogin"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Сервер:"), edServer);
    form->addRow(QStringLiteral("База данных:"), edDatabase);
    form->addRow(QString(), cbIntegrated);
    form->addRow(QStringLiteral("Пользователь:"), edLogin);
    form->addRow(QStringLiteral("Пароль:"), edPassword);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Копировать"));
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &TFormCopyCatalogue::ChooseFile);
    // The two radio buttons share a parent and exclude each other, so rbFile's toggled fires on
    // either choice and one connection covers both.
    connect(rbFile, &QRadioButton::toggled, this, &TFormCopyCatalogue::updateControls);
    connect(cbIntegrated, &QCheckBox::toggled, this, &TFormCopyCatalogue::updateControls);
    // An incomplete target keeps the dialog open, with a warning that names what the chosen kind
    // lacks.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TargetConnectionString().isEmpty()) {
            ShowWarning(rbFile->isChecked() ? QStringLiteral("Укажите файл каталога.")
                                            : QStringLiteral("Укажите сервер и базу данных."));
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateControls();
}

void TFormCopyCatalogue::updateControls()
{
    const bool file = rbFile->isChecked();
    edFile->setEnabled(file);
    edServer->setEnabled(!file);
    edDatabase->setEnabled(!file);
    cbIntegrated->setEnabled(!file);
    // Login and password apply only to a server target without system-user sign-in.
    edLogin->setEnabled(!file && !cbIntegrated->isChecked());
    edPassword->setEnabled(!file && !cbIntegrated->isChecked());
}

void TFormCopyCatalogue::ChooseFile()
{
    const QString path = messages().saveFileName(QStringLiteral("Копировать каталог"),
                                                 QStringLiteral("Каталог|*.db"), edFile->text());
    // An empty path means the chooser was cancelled, and the old text stays.
    if (!path.isEmpty())
        edFile->setText(path);
}

QString TFormCopyCatalogue::TargetConnectionString() const
{
    using db::quoteConnectionValue;
    // A file target gives "Provider=SQLite;User ID=Admin;Password=;Data Source=" followed by the
    // quoted path and ";". A blank or whitespace-only required field gives an empty string, which
    // callers treat as incomplete.
    if (rbFile->isChecked()) {
        const QString file = edFile->text().trimmed();
        if (file.isEmpty())
            return {};
        // A new or empty catalogue file has the administrator without a password.
        return QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;")
            .arg(quoteConnectionValue(file));
    }
    const QString server = edServer->text().trimmed();
    const QString database = edDatabase->text().trimmed();
    if (server.isEmpty() || database.isEmpty())
        return {};
    QString text = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;")
                       .arg(quoteConnectionValue(server), quoteConnectionValue(database));
    // Integrated sign-in adds only Integrated Security=SSPI. Otherwise the trimmed login and the
    // untrimmed password are appended, each quoted.
    if (cbIntegrated->isChecked())
        text += QStringLiteral("Integrated Security=SSPI;");
    else
        text += QStringLiteral("User ID=%1;Password=%2;")
                    .arg(quoteConnectionValue(edLogin->text().trimmed()),
                         quoteConnectionValue(edPassword->text()));
    return text;
}

// Parented to the main window so it lives as long as that window; the action's enabled state
// reflects the user's rights at construction time only.
TCatalogueCopyAction::TCatalogueCopyAction(TFormMainTemplate *main) : QObject(main), m_main(main)
{
    setObjectName(QStringLiteral("CatalogueCopyAction"));
    actCopyCatalogue = new QAction(QStringLiteral("Копировать каталог..."), main);
    actCopyCatalogue->setObjectName(QStringLiteral("actCopyCatalogue"));
    actCopyCatalogue->setEnabled(isAdministrator());
    connect(actCopyCatalogue, &QAction::triggered, this, &TCatalogueCopyAction::Copy);
    main->AddCatalogueAction(actCopyCatalogue);
}

void TCatalogueCopyAction::Copy()
{
    // Rights are checked again on each trigger, because the action's enabled state was fixed at
    // construction.
    if (!isAdministrator())
        return;
    TFormCopyCatalogue dialog(m_main);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    const QString target = dialog.TargetConnectionString();
    // Guards against a dialog accepted without its own check, as when accept is called directly.
    if (target.isEmpty())
        return;
    // Progress is counted in thousandths, so 3 of 8 rows done gives 375, and a step with a zero
    // total shows 1000.
    QProgressDialog progress(QStringLiteral("Копирование каталога..."), QStringLiteral("Отмена"), 0,
                             1000, m_main);
    progress.setObjectName(QStringLiteral("CopyProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    try {
        WaitCursor wait;
        // A connection of its own: the window's stays out of the copy's read transaction.
        const db::CopyReport report = db::CopyCatalogue(
            ConnectInfo.Connection->connectionString(), target, [&](const db::CopyStep &step) {
                // The label names the table and says whether the step copies it or checks the
                // copy. Returning false after Cancel asks the copy to stop.
                progress.setLabelText((step.checking ? QStringLiteral("Проверка копии: ")
                                                     : QStringLiteral("Копирование каталога: ")) +
                                      step.table);
                progress.setValue(step.total > 0 ? int(step.done * 1000 / step.total) : 1000);
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            });
        // The progress dialog is reset before any message box so that it does not stay over the
        // box.
        progress.reset();
        // A cancelled copy reports that nothing was written; otherwise the table and row counts
        // and the target's display form are shown.
        if (report.cancelled)
            ShowInfo(QStringLiteral("Копирование каталога отменено, ничего не записано."));
        else
            ShowInfo(QStringLiteral("Каталог скопирован: таблиц %1, строк %2.\n%3")
                         .arg(report.tables)
                         .arg(report.rows)
                         .arg(db::ConnectionStringForDisplay(target)));
    } catch (const db::DbError &error) {
        // DbError is caught ahead of std::exception so that its own message is shown.
        progress.reset();
        ShowError(QStringLiteral("Каталог не скопирован:\n") + error.message());
    } catch (const std::exception &error) {
        progress.reset();
        ShowError(QStringLiteral("Каталог не скопирован:\n") + QString::fromUtf8(error.what()));
    }
}
