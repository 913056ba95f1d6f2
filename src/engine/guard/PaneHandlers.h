#pragma once

#include <webkit2/webkit2.h>

// The pane's view's class handlers besides those of its loads and what reaches
// the desktop (PaneView.cpp), by what they handle; the view's class installs
// them. Part of the engine module.

// The user's presses, keys and wheel in the pane, where its keyboard goes, and
// what the page's process reports of where a press landed and which frame
// asks for what it allows (PaneInput.cpp).
void InstallInputHandlers(GtkWidgetClass* widget, WebKitWebViewClass* view);

// What the page shows over the pane and asks of the user: its dialogs, a
// password, a file, its option menus, printing, permissions (PaneShows.cpp).
void InstallShowHandlers(WebKitWebViewClass* view);
