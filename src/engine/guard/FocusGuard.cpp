#include "FocusGuard.h"

#include "PaneOverlay.h"
#include "UserGesture.h"

namespace {

constexpr char ForUserKey[] = "korvane-focus-for-user";
constexpr char WindowKey[] = "korvane-focus-window";

// The engine gives the keyboard focus to a page's dialog, or its request for a
// password, as it appears, wherever the focus was: a page could take the
// user's typing from the address box, over and over. And a page that focuses
// one of its elements takes the focus back into the view, from its own dialog
// or option menu drawn over it. So a move of the focus that no input of the
// user's made (there is no event being handled) does not happen when it goes
// into the pane from elsewhere in the window, or from what the pane draws over
// the page back into the page; the user's click or key still moves it.
void OnSetFocus(GtkWindow* window, GtkWidget* next, GtkWidget* view)
{
    if (g_object_get_data(G_OBJECT(view), ForUserKey))
        return;
    GtkWidget* now = gtk_window_get_focus(window);
    // What is drawn over the page is in its overlay, beside the view, or a part of it (PanePart).
    GtkOverlay* overlay = PaneOverlay(WEBKIT_WEB_VIEW(view));
    const auto inside = [overlay, view](GtkWidget* widget) {
        return widget && (overlay ? InPane(widget, overlay) : widget == view || gtk_widget_is_ancestor(widget, view));
    };
    const bool intoPane = inside(next) && now && !inside(now);
    const bool backToPage = next == view && now && now != view && inside(now);
    if ((intoPane || backToPage) && !UserInputNow())
        g_signal_stop_emission_by_name(window, "set-focus");
}

// Moves the keyboard focus as `move` does, past the focus guard of `view`
// (OnSetFocus): for the user.
template <typename Move>
void FocusForUser(GtkWidget* view, Move move)
{
    g_object_set_data(G_OBJECT(view), ForUserKey, GINT_TO_POINTER(TRUE));
    move();
    g_object_set_data(G_OBJECT(view), ForUserKey, nullptr);
}

// The engine's password dialog in `view`, once it shows there, or null: a
// child of the view's own, beside the page (which has no widgets of its own).
GtkWidget* PasswordDialog(WebKitWebView* view)
{
    GtkWidget* dialog = nullptr;
    gtk_container_forall(GTK_CONTAINER(view), [](GtkWidget* child, gpointer found) {
        if (!*static_cast<GtkWidget**>(found) && GTK_IS_CONTAINER(child) && gtk_widget_get_visible(child))
            *static_cast<GtkWidget**>(found) = child;
    }, &dialog);
    return dialog;
}

// The dialog has its size, and its fields their places: the first in the
// order of Tab, which follows those places, is the user name.
void OnPasswordDialogAllocated(GtkWidget* dialog, GdkRectangle*, GtkWidget* view)
{
    g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(OnPasswordDialogAllocated), view);
    FocusForUser(view, [dialog] { gtk_widget_child_focus(dialog, GTK_DIR_TAB_FORWARD); });
}

} // namespace

void OnHierarchyChanged(GtkWidget* view)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(view);
    if (GTK_IS_WINDOW(toplevel) && !g_object_get_data(G_OBJECT(view), WindowKey)) {
        g_object_set_data(G_OBJECT(view), WindowKey, toplevel);
        g_signal_connect_object(toplevel, "set-focus", G_CALLBACK(OnSetFocus), view, G_CONNECT_DEFAULT);
    }
}

void FocusPageForUser(WebKitWebView* view)
{
    FocusForUser(GTK_WIDGET(view), [view] { gtk_widget_grab_focus(GTK_WIDGET(view)); });
}

void FocusPasswordDialogForUser(WebKitWebView* view)
{
    if (GtkWidget* dialog = PasswordDialog(view))
        g_signal_connect_object(dialog, "size-allocate", G_CALLBACK(OnPasswordDialogAllocated), view, G_CONNECT_DEFAULT);
}
