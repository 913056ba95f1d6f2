#pragma once

#include <webkit2/webkit2.h>

#include "DesktopHandOff.h"
#include "PageShows.h"
#include "UserLoad.h"

// The pane is the boundary of what a page can do. Part of the engine module.
// The guard holds what the pane knows about its page beyond what the engine
// keeps, one part for each concern, and connects each of the view's signals to
// the part it concerns:
// - what reaches the desktop, only on the user's press (DesktopHandOff.h);
// - what the page may show, and for how long (PageShows.h);
// - the user's own address, which always wins (UserLoad.h).
// A page cannot go fullscreen either: the view's settings leave that out
// (WebEngine.cpp).
struct Guard {
    explicit Guard(WebKitWebView* pane) : view(pane) {}

    WebKitWebView* view;
    HandOff handOff;
    PageShows shows;
    UserLoad load;
};

// Makes the view's guard, which lives as long as the view.
void GuardPage(WebKitWebView* view);

// The guard of `view`, or null when GuardPage has not guarded it (or no longer does).
Guard* FindGuard(WebKitWebView* view);
