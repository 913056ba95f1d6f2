#pragma once

#include <vector>

#include <webkit2/webkit2.h>

#include "PaneScript.h"

class UserGesture;

// The dialogs a page shows in the pane. Part of the engine module.
//
// - A page's dialog (alert, confirmation, prompt) is drawn one at a time, with
//   the page's origin, over a cover that dims the page in the overlay the view
//   sits in. It lies across the page's top edge, in the window's overlay
//   (Form.h), so that the line that names the origin is drawn above the page's
//   area, where no page can draw: a page can draw a look-alike only within its
//   own area. A
//   page shows three at most; further ones are answered unseen until the
//   user's own press in the pane (a mouse button or a key), which lets the page
//   show three more, or a new page. The user's own answer to a dialog (a key
//   or a click on it) is such a press too: a page may ask as many questions as
//   the user answers.
// - A page asks before it is left ("leave this page?") only once the user has
//   pressed a key or button in it: the program's own dialog, with the page's
//   origin, says so in both languages, with "留下 / Stay" and "离开 / Leave".
//   A page the user never touched is left without a word; so is any page when
//   the user's address (进入) or the closing of the window leaves it.
// - The engine does not say which frame a dialog comes from. Where the page
//   holds a frame of another origin (a sandboxed frame's is opaque, hence
//   another), which the frame itself reports from a script world of the
//   pane's own that no page can reach, the dialog names "the page at ORIGIN,
//   or a page embedded in it"; otherwise the page's origin alone.
// - A page's or a frame's request for a password shows in the engine's dialog
//   inside the pane. The dialog that answers the user's own address has the
//   keyboard, in its user name field, as the page would have had it
//   (FocusGuard.h).
// - A page's dialog takes the keyboard focus only where the user's own input
//   moves it into the page (FocusGuard.h).
// - They go with the page, and when the user's address wins.
struct PageDialogs {
    PageDialogs() = default;
    ~PageDialogs();
    PageDialogs(const PageDialogs&) = delete;
    PageDialogs& operator=(const PageDialogs&) = delete;

    // Closes the page's dialog, unanswered, and cancels its requests for a password.
    void CloseAll();

    // The page changed: its dialogs go.
    void NewPage();

    bool framed = false;               // a frame of another origin is in the page
    GtkWidget* drawn = nullptr;        // the page's dialog, over the page
    std::vector<WebKitAuthenticationRequest*> asking;  // for a password, in the engine's dialog
};

// Shows the page's dialog, or answers it unseen, as the user's `gesture`
// allows; never while the user's address is on its way (`userLoadOnItsWay`).
// The user's answer is a gesture of its own.
gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, PageDialogs& dialogs, UserGesture& gesture,
                        bool userLoadOnItsWay);
// By which each frame of another origin than its page's reports itself, once
// (the report sets `framed`).
extern const PaneScript ForeignFrameReport;
// Keeps the request, which the engine then shows in its own dialog.
void OnAuthenticate(WebKitAuthenticationRequest* request, PageDialogs& dialogs);
