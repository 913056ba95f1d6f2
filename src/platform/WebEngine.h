#pragma once

#include <gtk/gtk.h>

// The web engine lives in a module of its own, which the pane (TCppWebBrowser)
// loads on a worker thread. Linking WebKit into the program would map and
// relocate its two hundred libraries before main() and keep the window from
// appearing for that long; loaded this way, the window is on screen while the
// engine comes up beside it. These are the module's only entry points.
inline constexpr char WebEngineModule[] = "libkorvane-webengine.so";

extern "C" {

// A new web view set up as the pane's (see WebBrowser.h), with a floating
// reference, not yet shown.
[[gnu::visibility("default")]] GtkWidget* korvane_web_view_new();

// Loads `uri` in the view's top-level frame: a plain GET with no extra headers.
// The first addresses wait their turn (LoadForUser in PageGuard.h).
[[gnu::visibility("default")]] void korvane_web_view_load_uri(GtkWidget* view, const char* uri);
}
