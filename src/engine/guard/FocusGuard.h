#pragma once

#include <webkit2/webkit2.h>

// Where the keyboard focus goes, around the pane. Part of the engine module.
//
// A page's dialog, its request for a password, or an element it focuses takes
// the keyboard focus only where the user's own input moves it into the page;
// and what the pane draws over the page (a page's dialog, its option menu)
// keeps it until the user's own input moves it back into the page: the focus
// guard. The pane itself may move it for the user, whose address has come.

// Sets the focus guard up once the view is in a window.
void OnHierarchyChanged(GtkWidget* view);
// Gives the page the keyboard focus, past the focus guard: for the user, whose
// address has arrived.
void FocusPageForUser(WebKitWebView* view);
// Gives the engine's password dialog in the view the keyboard focus, in its
// first field (the user name), past the focus guard: for the user, whose
// address it answers.
void FocusPasswordDialogForUser(WebKitWebView* view);
