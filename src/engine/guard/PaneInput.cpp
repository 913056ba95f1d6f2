#include "PaneHandlers.h"

#include <utility>

#include "ClearSiteData.h"
#include "FramesMessage.h"
#include "PaneParts.h"

namespace {

// The user's own press in the pane, of a mouse button or a key: what a page
// may do only after one. A press that closes the page's option menu opens no
// other.
void UserPress(Parts& parts)
{
    const bool menuOpen = parts.optionMenu.drawn;
    parts.gesture.Press();
    if (menuOpen) {
        parts.gesture.Allows(UserGesture::Request::OptionMenu);  // spent on closing it
        parts.optionMenu.Close();
    }
}

// A button counts for the desktop first, then for the browser control.
gboolean ButtonPress(GtkWidget* view, GdkEventButton* button)
{
    UserPress(PartsOf(view));
    if (OnBackForwardButton(view, button))
        return TRUE;
    return EngineWidget()->button_press_event && EngineWidget()->button_press_event(view, button);
}

gboolean ButtonRelease(GtkWidget* view, GdkEventButton* button)
{
    OnReleaseBesideMenu(PartsOf(view).optionMenu);
    return EngineWidget()->button_release_event && EngineWidget()->button_release_event(view, button);
}

// A key counts for the desktop first; the one that clears what sites stored
// goes before the page, the browser control's others to what the page leaves:
// the engine hands back the keys that neither the page nor it took, and the
// page reports the history keys it left (PageFirst).
gboolean KeyPress(GtkWidget* view, GdkEventKey* key)
{
    Parts& parts = PartsOf(view);
    UserPress(parts);
    if (OnClearSiteDataKey(WEBKIT_WEB_VIEW(view), key, parts.clearing))
        return TRUE;
    if (EngineWidget()->key_press_event && EngineWidget()->key_press_event(view, key)) {
        parts.pageFirst.OnKey(key);
        return TRUE;
    }
    return OnKeyPressAfterPage(view, key);
}

// The wheel goes to the page; the page reports a turn with Ctrl that it left.
gboolean Scroll(GtkWidget* view, GdkEventScroll* scroll)
{
    if (!EngineWidget()->scroll_event || !EngineWidget()->scroll_event(view, scroll))
        return FALSE;
    PartsOf(view).pageFirst.OnScroll(scroll);
    return TRUE;
}

void HierarchyChanged(GtkWidget* view, GtkWidget* previous)
{
    PartsOf(view).focus.OnHierarchyChanged();
    if (EngineWidget()->hierarchy_changed)
        EngineWidget()->hierarchy_changed(view, previous);
}

// The page's process says where the user's press landed, and which frame asks
// to print or opens a window with script (FramesMessage.h).
gboolean UserMessageReceived(WebKitWebView* view, WebKitUserMessage* message)
{
    const char* name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING_ARRAY))
        return Engine()->user_message_received && Engine()->user_message_received(view, message);
    UserGesture::Frames frames;
    g_autofree const gchar** ids = g_variant_get_strv(parameters, nullptr);
    for (const gchar** id = ids; *id; ++id)
        frames.emplace_back(*id);
    if (g_str_equal(name, FramesMessage::Pressed))
        PartsOf(view).gesture.LandedIn(std::move(frames));
    else if (g_str_equal(name, FramesMessage::Printing))
        PartsOf(view).gesture.Asking(UserGesture::Request::Print, std::move(frames));
    else if (g_str_equal(name, FramesMessage::Opening))
        PartsOf(view).gesture.Asking(UserGesture::Request::NewWindow, std::move(frames));
    else
        return Engine()->user_message_received && Engine()->user_message_received(view, message);
    return TRUE;
}

} // namespace

void InstallInputHandlers(GtkWidgetClass* widget, WebKitWebViewClass* view)
{
    widget->button_press_event = ButtonPress;
    widget->button_release_event = ButtonRelease;
    widget->key_press_event = KeyPress;
    widget->scroll_event = Scroll;
    widget->hierarchy_changed = HierarchyChanged;
    view->user_message_received = UserMessageReceived;
}
