#pragma once

#include <webkit2/webkit2.h>

// The pane's view's class handlers besides those of its loads and what reaches
// the desktop (PaneView.cpp), by what they handle; the view's class installs
// them. Part of the engine module.

// The user's presses, keys and wheel in the pane, and where its keyboard goes
// (PaneInput.cpp).
void InstallInputHandlers(GtkWidgetClass* widget);

// What the page shows over the pane and asks of the user: its dialogs, a
// password, a file, its option menus, printing, permissions (PaneShows.cpp).
void InstallShowHandlers(WebKitWebViewClass* view);
