#pragma once

#include <webkit2/webkit2.h>

// The pane is the boundary of what a page can do. Part of the engine module.
//
// - The desktop's browser gets an address from the pane only for a user's press
//   of a mouse button or a key in the pane, and once per press: a new window the
//   page asks for with that press, or a file to save that answers a navigation
//   started with it (within ten seconds). An address the user loads counts as
//   such a press too. A POST that wants a new window loads in the pane itself,
//   with its data; a POST whose answer is a file to save is refused with a
//   notice in the pane.
// - The user's address always wins: it closes the page's dialog, its requests
//   for a password (from the page or its frames) and its file chooser,
//   answers a leave-page prompt with "leave", and when the web content process
//   does not answer within a moment, ends it, says so in the pane and loads the
//   address in a new one.
// - A page shows at most three dialogs in a row; further ones are not shown.
// - A page cannot go fullscreen, print, lock the pointer or open a modal window.
//   Its file chooser is a window of its own that leaves the main window usable.
// - A dead web process, or one that went past its memory limit, leaves a notice
//   in the pane; the next address loads as usual. The user's address leaves a
//   heavy page for a new process, so that the page's memory is given back (for
//   another site the engine starts a new one anyway).
void GuardPage(WebKitWebView* view);

// Loads `uri` in the view's top-level frame for the user (see above). At
// first, while the engine's processes are still starting, each address waits
// for the one before it to arrive (commit or fail), or three seconds: loaded at
// once, it would cut the one before off before its request was sent. Once one
// has arrived with none waiting after it, addresses load at once, as in a
// browser.
void LoadForUser(WebKitWebView* view, const char* uri);

// Hands `uri` to the desktop's browser when it answers a navigation the user
// started in `view` and no earlier file took that press; for downloads.
void HandDownloadToDesktop(WebKitWebView* view, const char* uri);
