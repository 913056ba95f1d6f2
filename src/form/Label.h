#pragma once

#include <gtkmm/label.h>

// The label control. In a layout it is the class "KorvaneLabel", a GtkLabel
// that keeps the size its layout gives it (whatever its text needs), fills that
// rectangle with the window's background and draws its text from the top-left
// corner on one line, clipped to the rectangle. It never takes the keyboard
// focus. Placed in a GtkEventBox of the same rectangle that lies above it
// (visible-window False, above-child True), it is a link: the pointer over it is
// a hand, and it emits "clicked" when the left button is pressed and released
// inside it (the second click of a double-click does not count).
using TLabel = Gtk::Label;

// Makes the class known to layouts. Safe to call more than once.
void RegisterLabelType();
