#pragma once

#include <webkit2/webkit2.h>

// The keys and mouse buttons the pane answers, as a browser control does. Part
// of the engine module. A key goes to the page first: one the page takes (its
// handler calls preventDefault) stays the page's. Alt+Left and Alt+Right are
// the exception, as in GNOME Web: the engine takes every Alt+arrow to scroll.
// So is Ctrl+Shift+Delete, which asks to clear what sites stored (ClearSiteData.h).
// - Back and forward: Alt+Left and Alt+Right, and mouse buttons 8 and 9, where
//   there is history to go to.
// - Reload: F5 and Ctrl+R; Ctrl+F5 and Ctrl+Shift+R bypass the cache.
// - Stop: Escape, while a page loads.
// - Zoom: Ctrl with plus (or =, or the keypad's plus), minus and 0, and Ctrl
//   with the wheel, in a browser's steps from 30 % to 300 %. It holds for the
//   pane, from page to page, until changed; it is not kept between runs.
// These navigations pass the guard's rules like any other.
// The zoom level one step in (`direction` > 0) or out from `now`, kept within
// the steps, or 100 % (0). A level between two steps goes to the next one.
double NextZoomLevel(double now, int direction);

// Each says whether it has dealt with the event.
gboolean OnHistoryKey(GtkWidget* view, GdkEventKey* key);
gboolean OnKeyPressAfterPage(GtkWidget* view, GdkEventKey* key);
gboolean OnBackForwardButton(GtkWidget* view, GdkEventButton* button);
// `pending` keeps a touchpad's scroll that is not yet a whole step, for the view.
gboolean OnZoomScroll(GtkWidget* view, GdkEventScroll* scroll, double& pending);
