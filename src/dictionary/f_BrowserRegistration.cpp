/*
 * Fills the main window's dictionary actions and the lookups' browse button with the generic
 * TFormBrowser. Each dictionary that has an action name gets a factory that builds a new browser
 * on each call, with no link column. browseForLookup opens the named dictionary in pick-one mode
 * under the request's rights and constraint. It returns the focused id on OK and nothing
 * otherwise.
 */
#include "f_BrowserRegistration.h"

#include "edit/BrowseHook.h"
#include "f_Browser.h"
#include "shell/f_JournalForms.h"
#include "shell/f_main.h"

#include <QDialog>
#include <memory>

namespace {

std::optional<qint64> browseForLookup(const TLookupBrowseRequest &request)
{
    TBrowserInfo info;
    info.RightName = request.RightName;
    info.ConstraintColumnId = request.ConstraintColumnID;
    info.ConstraintValue = request.ConstraintValue;
    std::unique_ptr<TFormBrowser> browser(
        TFormBrowser::CreateBrowser(request.LocalName, info, request.Parent));
    browser->OnlyLeaves = request.OnlyChildren;
    browser->SetMode(1);
    // Only a lookup that holds a value puts the focus on it; otherwise the browser starts where
    // OpenDictionary left it.
    if (request.CurrentValue.isValid() && !request.CurrentValue.isNull())
        browser->LocateId(request.CurrentValue.toLongLong());
    // OK with no focused row counts the same as Cancel, so the lookup keeps its value.
    if (browser->ShowModal() != QDialog::Accepted || browser->Chosen().FocusedId < 0)
        return std::nullopt;
    return browser->Chosen().FocusedId;
}

} // namespace

void RegisterDictionaryBrowsers()
{
    for (const TFormMain::Dictionary &dictionary : TFormMain::dictionaries()) {
        if (!dictionary.action)
            continue;
        // The people window of the home catalogue is not built yet: the generic browser
        // shows "Люди" meanwhile.
        QString name = QString::fromUtf8(dictionary.name);
        if (name.isEmpty())
            name = QStringLiteral("Люди");
        DictionaryForms::registerFactory(
            QString::fromUtf8(dictionary.action), [name]() -> QWidget * {
                return CreateDictionaryBrowser<TFormBrowser>(QString(), name);
            });
    }
    SetLookupBrowser(browseForLookup);
}
