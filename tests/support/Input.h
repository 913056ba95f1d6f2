#pragma once

#include <gtkmm/widget.h>

// Real X input (the XTEST extension), as a user's mouse and keyboard give it.
// Each call flushes the input to the server and runs the main loop briefly.

// Moves the pointer to (x, y) in `widget`'s coordinates (default: its middle).
void PointAt(Gtk::Widget& widget, int x = -1, int y = -1);
void PressButton(unsigned button = 1);
void ReleaseButton(unsigned button = 1);
// Press and release at (x, y) in `widget` (default: its middle).
void Click(Gtk::Widget& widget, unsigned button = 1, int x = -1, int y = -1);
// Presses and releases the key `keysym` (e.g. GDK_KEY_Tab), holding the
// modifier keys `modifiers` (keysyms too) around it.
void PressKey(unsigned keysym, std::initializer_list<unsigned> modifiers = {});
// Presses and releases mouse button `button` where the pointer is, holding the
// modifier keys `modifiers` around it (4 and 5 turn the wheel).
void ClickHolding(unsigned button, std::initializer_list<unsigned> modifiers);
// Types `text` (ASCII letters, digits and punctuation) key by key.
void TypeText(const std::string& text);
