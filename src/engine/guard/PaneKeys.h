#pragma once

#include <vector>

#include <webkit2/webkit2.h>

#include "PaneScript.h"

// The keys and mouse buttons the pane answers, as a browser control does. Part
// of the engine module. A key and the wheel go to the page first, as in
// Chromium and Firefox: one the page takes (its handler calls preventDefault)
// stays the page's. Ctrl+Shift+Delete alone comes first, and asks to clear
// what sites stored (ClearSiteData.h); so do the mouse's back and forward
// buttons.
// - Back and forward: Alt+Left and Alt+Right, and mouse buttons 8 and 9, where
//   there is history to go to.
// - Reload: F5 and Ctrl+R; Ctrl+F5 and Ctrl+Shift+R bypass the cache.
// - Stop: Escape, while a page loads.
// - Zoom: Ctrl with plus (or =, or the keypad's plus), minus and 0, and Ctrl
//   with the wheel, in a browser's steps from 30 % to 300 %. It holds for the
//   pane, from page to page, until changed; it is not kept between runs.
// These navigations pass the guard's rules like any other.
//
// The engine scrolls on every arrow key and every turn of the wheel that the
// page leaves, so Alt+arrows and Ctrl with the wheel never come back to the
// pane unhandled as the other keys do: the page's report (LeftAloneReport)
// says which it left. The pane acts on a report only for the user's own press,
// once, while it is fresh (LeftAloneAfterPressUs): a report alone does nothing.
class PageFirst {
public:
    // The user's key or turn of the wheel, which the engine has handed the page.
    void OnKey(GdkEventKey* key);
    void OnScroll(GdkEventScroll* scroll);

    // The page's report that it left the user's press `what` alone.
    void OnLeftAlone(WebKitWebView* view, const char* what);

private:
    void ForgetOld();  // presses past their lifetime

    struct Press {
        int back = 0;        // -1 back, 1 forward, for Alt+arrows
        int zoom = 0;        // 1 in, -1 out, for Ctrl with the wheel
        double smooth = 0;   // or a touchpad's part of a step
        gint64 at = 0;
    };
    std::vector<Press> pressed_;  // oldest first
    double smoothZoom_ = 0;       // a touchpad's scroll with Ctrl, not yet a whole zoom step
};

// By which the page reports each of the user's Alt+arrows and turns of the
// wheel with Ctrl that it left alone: "back", "forward" or "zoom".
extern const PaneScript LeftAloneReport;

// The zoom level one step in (`direction` > 0) or out from `now`, kept within
// the steps, or 100 % (0). A level between two steps goes to the next one.
double NextZoomLevel(double now, int direction);

// Each says whether it has dealt with the event.
gboolean OnKeyPressAfterPage(GtkWidget* view, GdkEventKey* key);
gboolean OnBackForwardButton(GtkWidget* view, GdkEventButton* button);
