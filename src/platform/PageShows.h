#pragma once

#include <vector>

#include <webkit2/webkit2.h>

struct Guard;

// What a page may show in the pane, and for how long. Part of the engine module.
//
// - A page's dialog (alert, confirmation, prompt) is drawn over the page, in
//   the overlay the view sits in, one at a time. A page shows at most three in
//   a row; further ones are not shown. A leave-page prompt is never shown: the
//   page is left.
// - A page's or a frame's request for a password shows in the engine's dialog
//   inside the pane.
// - A page cannot print or lock the pointer. Its file chooser is a window of
//   its own, one at a time, that leaves the main window usable.
// - A page's dialog takes the keyboard focus only where the user's own input
//   moves it into the page.
// - All of it goes with the page, and when the user's address wins.
struct PageShows {
    PageShows() = default;
    ~PageShows();
    PageShows(const PageShows&) = delete;
    PageShows& operator=(const PageShows&) = delete;

    // Closes the page's dialog, its file chooser and its requests for a password.
    void CloseAll();

    // The page changed: what belonged to the old one goes with it.
    void NewPage();

    // Cancels the page's requests for a password.
    void CancelAsking();

    int dialogsInARow = 0;
    gint64 lastDialog = 0;
    bool dialogsMuted = false;  // for the rest of this page
    GtkWidget* drawn = nullptr;  // the page's dialog, over the page
    GtkWidget* chooser = nullptr;
    std::vector<WebKitAuthenticationRequest*> asking;  // for a password, in the engine's dialog
};

gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, Guard* guard);
gboolean OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, Guard* guard);
gboolean OnPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer);
gboolean OnPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer);
gboolean OnRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, Guard* guard);
void OnHierarchyChanged(GtkWidget* view, GtkWidget* previous, gpointer);
