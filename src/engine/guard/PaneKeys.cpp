/*
 * Turns key presses, mouse buttons and Ctrl with the wheel into calls on the web view: history,
 * reload, stop and zoom. Each handler returns TRUE to keep the event and FALSE to let PaneView.cpp
 * pass it on. That caller runs OnHistoryKey before the engine's key handler, and
 * OnKeyPressAfterPage only on a key the engine has left. Zooming starts from the level the view
 * reports, so the only state between events is the scroll remainder, which the caller owns.
 */
#include "PaneKeys.h"

#include <algorithm>
#include <array>

namespace {

// A browser's zoom steps.
constexpr std::array<double, 14> ZoomSteps = {0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.2, 1.33, 1.5, 1.7, 2.0, 2.4, 3.0};

void Zoom(WebKitWebView* view, int direction)
{
    webkit_web_view_set_zoom_level(view, NextZoomLevel(webkit_web_view_get_zoom_level(view), direction));
}

} // namespace

double NextZoomLevel(double now, int direction)
{
    if (direction > 0) {
        // The 0.001 margin keeps a level that is a hair off its step from finding that same step
        // again: 1.1 gives 1.2, and 1.05 gives 1.1. At 3.0 nothing is above, so it stays 3.0.
        const auto above = std::find_if(ZoomSteps.begin(), ZoomSteps.end(), [now](double step) { return step > now + 0.001; });
        return above != ZoomSteps.end() ? *above : ZoomSteps.back();
    }
    if (direction < 0) {
        // Searched from the largest step down, so the first match is the nearest one below: 1.0
        // gives 0.9, where a forward search would give 0.3.
        const auto below = std::find_if(ZoomSteps.rbegin(), ZoomSteps.rend(), [now](double step) { return step < now - 0.001; });
        return below != ZoomSteps.rend() ? *below : ZoomSteps.front();
    }
    return 1.0;
}

gboolean OnHistoryKey(GtkWidget* widget, GdkEventKey* key)
{
    auto* view = WEBKIT_WEB_VIEW(widget);
    // The mask drops Caps Lock and Num Lock; the exact comparison leaves Ctrl+Alt+Left alone.
    if ((key->state & gtk_accelerator_get_default_mod_mask()) != GDK_MOD1_MASK)
        return FALSE;
    const bool back = key->keyval == GDK_KEY_Left || key->keyval == GDK_KEY_KP_Left;
    const bool forward = key->keyval == GDK_KEY_Right || key->keyval == GDK_KEY_KP_Right;
    if (back && webkit_web_view_can_go_back(view))
        webkit_web_view_go_back(view);
    else if (forward && webkit_web_view_can_go_forward(view))
        webkit_web_view_go_forward(view);
    else
        return FALSE;
    return TRUE;
}

gboolean OnKeyPressAfterPage(GtkWidget* widget, GdkEventKey* key)
{
    auto* view = WEBKIT_WEB_VIEW(widget);
    const guint held = key->state & gtk_accelerator_get_default_mod_mask();
    const bool ctrl = held == GDK_CONTROL_MASK, ctrlShift = held == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    const bool none = held == 0;
    switch (key->keyval) {
    case GDK_KEY_F5:
        if (none)
            webkit_web_view_reload(view);
        else if (ctrl)
            webkit_web_view_reload_bypass_cache(view);
        return none || ctrl;
    // Shift or Caps Lock turns the key value into the capital, so both are listed.
    case GDK_KEY_r: case GDK_KEY_R:
        if (ctrl)
            webkit_web_view_reload(view);
        else if (ctrlShift)
            webkit_web_view_reload_bypass_cache(view);
        return ctrl || ctrlShift;
    case GDK_KEY_Escape:
        if (!none || !webkit_web_view_is_loading(view))
            return FALSE;
        webkit_web_view_stop_loading(view);
        return TRUE;
    case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add:
        // Plus is a shifted key on many keyboards.
        if (!ctrl && !ctrlShift)
            return FALSE;
        Zoom(view, 1);
        return TRUE;
    case GDK_KEY_minus: case GDK_KEY_KP_Subtract:
        if (!ctrl)
            return FALSE;
        Zoom(view, -1);
        return TRUE;
    // The keypad's 0 arrives as KP_Insert when Num Lock is off.
    case GDK_KEY_0: case GDK_KEY_KP_0: case GDK_KEY_KP_Insert:
        if (!ctrl)
            return FALSE;
        Zoom(view, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean OnBackForwardButton(GtkWidget* widget, GdkEventButton* button)
{
    auto* view = WEBKIT_WEB_VIEW(widget);
    // GTK adds a double-press event to the plain presses of a quick double click; counting it
    // would go back once too often.
    if (button->type != GDK_BUTTON_PRESS)
        return FALSE;
    if (button->button == 8 && webkit_web_view_can_go_back(view))
        webkit_web_view_go_back(view);
    else if (button->button == 9 && webkit_web_view_can_go_forward(view))
        webkit_web_view_go_forward(view);
    // Taken even with no history to go to, unlike the history keys.
    return button->button == 8 || button->button == 9;
}

gboolean OnZoomScroll(GtkWidget* widget, GdkEventScroll* scroll, double& pending)
{
    if ((scroll->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK)
        return FALSE;
    double dx = 0, dy = 0;
    int direction = 0;
    if (scroll->direction == GDK_SCROLL_UP)
        direction = 1;
    else if (scroll->direction == GDK_SCROLL_DOWN)
        direction = -1;
    else if (gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(scroll), &dx, &dy)) {
        // A touchpad's smooth scroll comes in small parts: a step for each whole one.
        pending += dy;
        // Down is positive and zooms out: parts of 0.4, 0.4 and 0.4 reach 1.2, which makes one
        // step out, and the sum restarts from 0.
        if (pending <= -1 || pending >= 1) {
            direction = pending < 0 ? 1 : -1;
            pending = 0;
        }
    }
    if (direction)
        Zoom(WEBKIT_WEB_VIEW(widget), direction);
    return TRUE;  // Ctrl with the wheel never scrolls the page
}
