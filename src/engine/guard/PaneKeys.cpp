/*
 * Turns keys, the wheel and the mouse's extra buttons into reloading, stopping, zooming and moves
 * through history. Keys the engine hands back are acted on at once in OnKeyPressAfterPage, and so
 * are the buttons. Alt with an arrow and Ctrl with the wheel take a longer way: PageFirst notes
 * each as it happens, the script in the page reports the ones the page did not take, and
 * OnLeftAlone acts once a report matches a noted one. A report with no such press behind it does
 * nothing.
 */
#include "PaneKeys.h"

#include <algorithm>
#include <array>

#include "UserGesture.h"

namespace {

// A browser's zoom steps.
constexpr std::array<double, 14> ZoomSteps = {0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.2, 1.33, 1.5, 1.7, 2.0, 2.4, 3.0};

void Zoom(WebKitWebView* view, int direction)
{
    webkit_web_view_set_zoom_level(view, NextZoomLevel(webkit_web_view_get_zoom_level(view), direction));
}

} // namespace

// Looks for the nearest step beyond the present level, which need not be a step itself: from 1.05,
// up gives 1.1 and down gives 1.0. The margin of 0.001 keeps a level that rounding has put just
// beside a step from finding that same step again. At either end the level stays at the last step,
// and direction 0 gives 1.0.
double NextZoomLevel(double now, int direction)
{
    if (direction > 0) {
        const auto above = std::find_if(ZoomSteps.begin(), ZoomSteps.end(), [now](double step) { return step > now + 0.001; });
        return above != ZoomSteps.end() ? *above : ZoomSteps.back();
    }
    if (direction < 0) {
        const auto below = std::find_if(ZoomSteps.rbegin(), ZoomSteps.rend(), [now](double step) { return step < now - 0.001; });
        return below != ZoomSteps.rend() ? *below : ZoomSteps.front();
    }
    return 1.0;
}

// Listens in the capture phase, but looks at defaultPrevented only from a timeout, once the page's
// own handlers have run. Events made by script are not trusted and go unreported.
const PaneScript LeftAloneReport = {"korvaneLeftAlone", R"((() => {
  const report = what => window.webkit.messageHandlers.korvaneLeftAlone.postMessage(what);
  const only = (e, modifier) => ["altKey", "ctrlKey", "shiftKey", "metaKey"].every(key => e[key] === (key === modifier));
  addEventListener("keydown", e => {
    const what = e.key === "ArrowLeft" ? "back" : e.key === "ArrowRight" ? "forward" : "";
    if (e.isTrusted && what && only(e, "altKey"))
      setTimeout(() => e.defaultPrevented || report(what), 0);
  }, true);
  addEventListener("wheel", e => {
    if (e.isTrusted && only(e, "ctrlKey"))
      setTimeout(() => e.defaultPrevented || report("zoom"), 0);
  }, {capture: true, passive: true});
})())"};

void PageFirst::ForgetOld()
{
    const gint64 now = g_get_monotonic_time();
    // Presses are added in order of time, so the first one still young enough ends the run to
    // drop.
    pressed_.erase(pressed_.begin(), std::find_if(pressed_.begin(), pressed_.end(), [now](const Press& press) {
        return now - press.at < LeftAloneAfterPressUs;
    }));
}

void PageFirst::OnKey(GdkEventKey* key)
{
    ForgetOld();
    // The mask leaves out Caps Lock and Num Lock; the comparison wants Alt alone, as the script
    // does.
    if ((key->state & gtk_accelerator_get_default_mod_mask()) != GDK_MOD1_MASK)
        return;
    if (key->keyval == GDK_KEY_Left || key->keyval == GDK_KEY_KP_Left)
        pressed_.push_back({-1, 0, 0, g_get_monotonic_time()});
    else if (key->keyval == GDK_KEY_Right || key->keyval == GDK_KEY_KP_Right)
        pressed_.push_back({1, 0, 0, g_get_monotonic_time()});
}

void PageFirst::OnScroll(GdkEventScroll* scroll)
{
    ForgetOld();
    if ((scroll->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK)
        return;
    // A wheel's click sets a whole step in `zoom`; a smooth scroll leaves that 0 and keeps its
    // vertical delta.
    Press press{0, 0, 0, g_get_monotonic_time()};
    double dx = 0;
    if (scroll->direction == GDK_SCROLL_UP)
        press.zoom = 1;
    else if (scroll->direction == GDK_SCROLL_DOWN)
        press.zoom = -1;
    else if (!gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(scroll), &dx, &press.smooth))
        return;
    pressed_.push_back(press);
}

void PageFirst::OnLeftAlone(WebKitWebView* view, const char* what)
{
    // The page reports in the order it was handed the presses: those before
    // the one it reports, it kept.
    ForgetOld();
    // A turn of the wheel is noted with `back` 0, so "zoom" looks for 0.
    const int back = g_str_equal(what, "back") ? -1 : g_str_equal(what, "forward") ? 1 : 0;
    if (!back && !g_str_equal(what, "zoom"))
        return;
    const auto reported =
        std::find_if(pressed_.begin(), pressed_.end(), [back](const Press& press) { return press.back == back; });
    if (reported == pressed_.end())
        return;  // none of the user's
    // Copied first, since erasing ends the iterator. With Left, a turn and Right noted, "forward"
    // drops all three.
    const Press press = *reported;
    pressed_.erase(pressed_.begin(), reported + 1);
    if (press.back < 0 && webkit_web_view_can_go_back(view))
        webkit_web_view_go_back(view);
    else if (press.back > 0 && webkit_web_view_can_go_forward(view))
        webkit_web_view_go_forward(view);
    int direction = press.zoom;
    if (!press.back && !direction) {
        // A touchpad's smooth scroll comes in small parts: a step for each whole one.
        smoothZoom_ += press.smooth;
        // Scrolling up gives negative deltas: -0.5 twice makes -1, one step in, and the sum starts
        // again from 0.
        if (smoothZoom_ <= -1 || smoothZoom_ >= 1) {
            direction = smoothZoom_ < 0 ? 1 : -1;
            smoothZoom_ = 0;
        }
    }
    if (direction)
        Zoom(view, direction);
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
    case GDK_KEY_r: case GDK_KEY_R:
        if (ctrl)
            webkit_web_view_reload(view);
        else if (ctrlShift)
            webkit_web_view_reload_bypass_cache(view);
        return ctrl || ctrlShift;
    case GDK_KEY_Escape:
        // Taken only while a page loads.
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
    // The keypad's 0 arrives as Insert when Num Lock is off.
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
    // A double click sends an event of its own besides its two presses, and would otherwise move
    // once more.
    if (button->type != GDK_BUTTON_PRESS)
        return FALSE;
    if (button->button == 8 && webkit_web_view_can_go_back(view))
        webkit_web_view_go_back(view);
    else if (button->button == 9 && webkit_web_view_can_go_forward(view))
        webkit_web_view_go_forward(view);
    // Taken even where there is no history to move to, so ButtonPress does not hand these buttons
    // to the engine.
    return button->button == 8 || button->button == 9;
}
