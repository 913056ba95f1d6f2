#pragma once

#include <webkit2/webkit2.h>

// What a page may not have, or only on the user's press. Part of the engine
// module. A page prints only in answer to the user's press in the pane, once
// per press: the engine's print dialog (the desktop's) then shows, as the
// engine shows it by itself, and the page is held until it is answered (a
// page that prepares what it prints undoes that once print() returns). The
// dialog holds nothing else: the window stays usable, the user's address and
// a new page close it unanswered, and closing the window closes it first. A
// page cannot lock the pointer. An element may go fullscreen (a video's
// button), which the engine lets a page ask only in answer to the user's
// input: it fills the pane, never the window or the screen, and the program's
// controls stay where they are; Escape, or the user's next address, leaves it
// (OnEnterFullscreen). Other permissions are the engine's to refuse:
// OnPermissionRequest says whether it has dealt with a request, and the
// engine deals with the rest.

// The print dialog that the user's press opened (UserGesture.h says which
// press a page's print request answers).
class Printing {
public:
    Printing() = default;
    ~Printing() = default;
    Printing(const Printing&) = delete;
    Printing& operator=(const Printing&) = delete;

    // Whether a print dialog is open: a page's print request then has none.
    bool Running() const { return running_; }

    // Shows the engine's print dialog for `operation`, over `view`'s window,
    // and returns once it is answered (and the page printed, if so asked). It
    // holds nothing else while it is open (see above).
    void RunDialog(WebKitPrintOperation* operation, GtkWidget* view);

    // Closes the print dialog, if open, unanswered.
    void Close();

private:
    static gboolean OnShown(GSignalInvocationHint*, guint, const GValue* values, gpointer data);
    static gboolean OnWindowClosing(GtkWidget* window, GdkEvent*, gpointer data);

    bool running_ = false;          // RunDialog has not returned
    GtkWidget* dialog_ = nullptr;   // the print dialog, once shown, while RunDialog runs
    bool closeWindow_ = false;      // the window closes once the dialog is gone
};

// An element of the page in `view` enters fullscreen: whether the engine's
// own entry, which makes the window fullscreen, is left out. The engine then
// has the element fill the view alone, and leaves it by itself (Escape, F, a
// new page): leaving it, the engine makes whole again only a window that it
// did not find fullscreen on entering and finds fullscreen now, which only
// the user can have made so meanwhile.
gboolean OnEnterFullscreen(WebKitWebView* view);
gboolean OnPermissionRequest(WebKitPermissionRequest* request);
