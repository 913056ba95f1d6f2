#pragma once

#include <vector>

#include <gtk/gtk.h>

// The window's keyboard rules, for `tabOrder`, the controls in tab order (all
// children of one container):
// - Tab and Shift+Tab move through them in that order, wrapping both ways; with
//   Ctrl or Alt held, Tab does nothing.
// - On a button or check box, Right and Down move the focus to the next control,
//   Left and Up to the previous one, wrapping both ways.
// - Edit boxes keep every arrow key: the focus never leaves one through them.
// - A control that holds other widgets (the web pane) gets keys first and gives
//   back those it does not take.
// Entering an edit box with the keyboard selects its text; clicking into it
// does not (the toolkit's own rule).
void InstallKeyboardRules(GtkWindow* window, std::vector<GtkWidget*> tabOrder);
