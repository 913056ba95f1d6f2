#pragma once

#include <webkit2/webkit2.h>

class UserGesture;

// A page's option menu: the list of a <select>. Part of the engine module.
//
// - It opens only for the user's own press in the pane (a button or a key),
//   once per press and within two seconds of it; a page that opens it on its
//   own gets it closed at once, unanswered.
// - It is drawn over the page, in the overlay the view sits in, below the
//   element (above it where there is more room there). It holds neither the
//   pointer nor the keyboard: the rest of the window stays usable, and the
//   user's address closes it.
// - It shows up to 20 rows, with the page's current item in the middle. A
//   click or Enter on an item chooses it; the arrows, Home, End, Page Up and
//   Page Down move through the items, and typing the start of an item's text
//   goes to it. Escape, or a press in the page beside it, closes it with the
//   choice unchanged. That press opens no other.
// - It goes with the page.
struct OptionMenu {
    OptionMenu() = default;
    ~OptionMenu();
    OptionMenu(const OptionMenu&) = delete;
    OptionMenu& operator=(const OptionMenu&) = delete;

    // Closes the menu, if open, with the page's choice unchanged.
    void Close();

    GtkWidget* drawn = nullptr; // the open menu, over the page
};

// A release of the button in the page, beside the menu, once the view has had it.
void OnReleaseBesideMenu(OptionMenu& menus);
// Shows the page's menu for the user's press (`gesture`), or closes it; never
// while the user's address is on its way (`userLoadOnItsWay`).
gboolean OnShowOptionMenu(WebKitWebView* view, WebKitOptionMenu* menu, GdkRectangle* element, OptionMenu& menus,
                          UserGesture& gesture, bool userLoadOnItsWay);
