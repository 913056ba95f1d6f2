#pragma once

#include <gtkmm/label.h>

// The label control. In a layout it is the class "KorvaneLabel", a GtkLabel
// that keeps the size its layout gives it (whatever its text needs), fills that
// rectangle with the window's background, draws its text from the top-left
// corner on one line, clipped to the rectangle, and emits "clicked" when the
// left button is pressed and released inside it (the second click of a
// double-click does not count). Its "cursor" property names the pointer shape
// shown over it. It never takes the keyboard focus.
using TLabel = Gtk::Label;

// Makes the class known to layouts. Safe to call more than once.
void RegisterLabelType();
