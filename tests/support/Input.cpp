/*
 * Fakes mouse and keyboard input through XTest on the X display that GDK has open. The pointer
 * position lives in the X server, so a button event lands wherever the last PointAt left it, and
 * Click chains the three steps. Keys and clicks with modifiers go through Holding, which puts the
 * action between the modifier presses and releases. Settle then flushes the requests and gives the
 * main loop 60 ms to react.
 */
#include "Input.h"

#include <chrono>
#include <functional>

#include <gtkmm/window.h>

#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include "Loop.h"

namespace {

Display* XDisplay()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

void Settle()
{
    XFlush(XDisplay());
    RunLoopFor(std::chrono::milliseconds(60));
}

} // namespace

void PointAt(Gtk::Widget& widget, int x, int y)
{
    // A negative coordinate picks the middle of its own axis: x = -1 in a widget 75 wide becomes
    // 37.
    const auto area = widget.get_allocation();
    if (x < 0)
        x = area.get_width() / 2;
    if (y < 0)
        y = area.get_height() / 2;
    // XTest takes root-window coordinates, so the point is moved into the toplevel and the
    // toplevel's origin is added. The toplevel must be realized, since it has no GdkWindow before
    // that.
    int toplevelX = 0, toplevelY = 0;
    widget.translate_coordinates(*widget.get_toplevel(), x, y, toplevelX, toplevelY);
    int originX = 0, originY = 0;
    widget.get_toplevel()->get_window()->get_origin(originX, originY);
    XTestFakeMotionEvent(XDisplay(), -1, originX + toplevelX, originY + toplevelY, CurrentTime);
    Settle();
}

void PressButton(unsigned button)
{
    XTestFakeButtonEvent(XDisplay(), button, True, CurrentTime);
    Settle();
}

void ReleaseButton(unsigned button)
{
    XTestFakeButtonEvent(XDisplay(), button, False, CurrentTime);
    Settle();
}

void Click(Gtk::Widget& widget, unsigned button, int x, int y)
{
    PointAt(widget, x, y);
    PressButton(button);
    ReleaseButton(button);
}

namespace {

// Presses the modifier keys `modifiers`, runs `act`, and releases them.
void Holding(std::initializer_list<unsigned> modifiers, const std::function<void(Display*)>& act)
{
    Display* display = XDisplay();
    for (unsigned modifier : modifiers)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
    act(display);
    for (unsigned modifier : modifiers)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, CurrentTime);
    Settle();
}

} // namespace

void PressKey(unsigned keysym, std::initializer_list<unsigned> modifiers)
{
    Holding(modifiers, [keysym](Display* display) {
        const KeyCode key = XKeysymToKeycode(display, keysym);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
    });
}

void ClickHolding(unsigned button, std::initializer_list<unsigned> modifiers)
{
    Holding(modifiers, [button](Display* display) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    });
}

void TypeText(const std::string& text)
{
    for (char c : text) {
        const unsigned keysym = gdk_unicode_to_keyval(static_cast<unsigned char>(c));
        // Group 0, level 0 is what the key gives unshifted. For 'A' that is 'a', which differs, so
        // Shift is held.
        const bool shifted = XkbKeycodeToKeysym(XDisplay(), XKeysymToKeycode(XDisplay(), keysym), 0, 0) != keysym;
        if (shifted)
            PressKey(keysym, {GDK_KEY_Shift_L});
        else
            PressKey(keysym);
    }
}
