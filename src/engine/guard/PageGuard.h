#pragma once

#include <webkit2/webkit2.h>

#include "DesktopHandOff.h"
#include "FailedLoads.h"
#include "FileChooser.h"
#include "OptionMenu.h"
#include "PageDialogs.h"
#include "UserLoad.h"

// The pane is the boundary of what a page can do. Part of the engine module.
// The guard holds what the pane knows about its page beyond what the engine
// keeps, one part for each concern, and connects each of the view's signals to
// the part it concerns:
// - what reaches the desktop, only on the user's press (DesktopHandOff.h);
// - the page's dialogs (PageDialogs.h), its file chooser (FileChooser.h) and
//   its option menus (OptionMenu.h);
// - what the page may not have: printing, the pointer (Permissions.h);
// - the user's own address, which always wins (UserLoad.h);
// - what the pane shows when a page cannot be loaded (FailedLoads.h);
// - the sign of loading (ProgressLine.h), and the keys and buttons it answers
//   as a browser control (PaneKeys.h).
struct Guard {
    explicit Guard(WebKitWebView* pane) : view(pane) {}

    WebKitWebView* view;
    HandOff handOff;
    PageDialogs dialogs;
    FileChooser chooser;
    OptionMenu optionMenu;
    UserLoad load;
    LoadWatch loadWatch;

    // What the page shows over the pane goes: its dialogs, its file chooser,
    // its option menu. For a new page, its dialogs are counted anew.
    void ClosePageShows(bool newPage);
};

// Makes the view's guard, which lives as long as the view.
void GuardPage(WebKitWebView* view);

// The overlay the pane puts `view` in, where what the pane draws over the page
// goes (a page's dialog, the sign of loading); null where the view is in none.
GtkOverlay* PaneOverlay(WebKitWebView* view);

// The guard of `view`, or null when GuardPage has not guarded it (or no longer does).
Guard* FindGuard(WebKitWebView* view);
