#pragma once

#include <cstdarg>

#include <gtk/gtk.h>

// The web engine lives in a module of its own, which the program loads on a
// worker thread (EngineLoader.h). Linking WebKit into the program would map and
// relocate its many libraries before main() and keep the window from appearing
// for that long; loaded this way, the window is on screen while the engine
// comes up beside it. These are the module's only entry points.
//
// What the pane's view does beyond what WebKit does by itself:
// - Every page runs in the engine's sandbox, in a process for its site alone
//   (the program checks first that the sandbox can start: Sandbox.h).
// - A page stays inside the pane, reaches the desktop only on the user's press,
//   and never holds back the user's next address (guard/PaneView.h).
// - On a machine without a GPU, pages are drawn by the engine's CPU painter
//   instead of GL compositing on a software rasterizer.
// - Cookies and the cache persist in $XDG_DATA_HOME and $XDG_CACHE_HOME, in a
//   folder named after the program that only its owner can read; the libraries
//   under the engine keep their files in the latter too. No third-party
//   cookie and no HTTP credential is kept, and tracking prevention is on.
// - Each web content process has a memory limit; a dead one leaves a notice.
inline constexpr char WebEngineModule[] = "libkorvane-webengine.so";

extern "C" {

// A new web view set up as the pane's (see above), with a floating reference,
// not yet shown. The pane puts it in a GtkOverlay, where the page's dialogs are
// drawn; elsewhere they are answered unseen.
[[gnu::visibility("default")]] GtkWidget* korvane_web_view_new();

// Before the first view, on any thread: a store of cookies that the engine
// could not open (not a database, or a damaged one) is moved aside, under its
// name with the date and time added, and the engine starts a new one. Returns
// the line that says so, to be freed with g_free, or null when the store is
// sound or absent.
[[gnu::visibility("default")]] char* korvane_heal_cookie_store();

// Loads `uri` in the view's top-level frame: a plain GET with no extra headers.
// The first addresses wait their turn (UserLoad.h).
[[gnu::visibility("default")]] void korvane_web_view_load_uri(GtkWidget* view, const char* uri);

// GLib's g_logv, but for the engine's fatal call where a new page process
// ended as it started, which it contains (LaunchFailures.h). The module's own
// g_log comes here; so does the program's, once the module is loaded, for the
// engine's libraries where they look their symbols up in the program's order.
[[gnu::visibility("default")]] void korvane_logv(const gchar* domain, GLogLevelFlags level, const gchar* format,
                                                va_list args);
}
