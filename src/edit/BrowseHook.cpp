/*
 * Keeps one lookup browser for the process in a function-local static that starts empty; setting
 * it swaps in the new one and hands back the old.
 */
#include "BrowseHook.h"

#include <utility>

namespace {

TLookupBrowser &registered()
{
    static TLookupBrowser browser;
    return browser;
}

} // namespace

TLookupBrowser SetLookupBrowser(TLookupBrowser browser)
{
    return std::exchange(registered(), std::move(browser));
}

const TLookupBrowser &LookupBrowser()
{
    return registered();
}
