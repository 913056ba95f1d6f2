#include "FocusGuard.h"

#include "PaneOverlay.h"
#include "UserGesture.h"

namespace {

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

} // namespace

FocusGuard::~FocusGuard()
{
    if (window_) {
        g_signal_handler_disconnect(window_, setFocus_);
        g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    }
}

// The engine gives the keyboard focus to a page's dialog, or its request for a
// password, as it appears, wherever the focus was: a page could take the
// user's typing from the address box, over and over. And a page that focuses
// one of its elements takes the focus back into the view, from its own dialog
// or option menu drawn over it. So a move of the focus that no input of the
// user's made (there is no event being handled) does not happen when it goes
// into the pane from elsewhere in the window, or from what the pane draws over
// the page back into the page; the user's click or key still moves it.
void FocusGuard::OnSetFocus(GtkWindow* window, GtkWidget* next, FocusGuard* guard)
{
    if (guard->forUser_)
        return;
    GtkWidget* view = GTK_WIDGET(guard->view_);
    GtkWidget* now = gtk_window_get_focus(window);
    // What is drawn over the page is in its overlay, beside the view, or a part of it (PanePart).
    GtkOverlay* overlay = PaneOverlay(guard->view_);
    const auto inside = [overlay, view](GtkWidget* widget) {
        return widget && (overlay ? InPane(widget, overlay) : widget == view || gtk_widget_is_ancestor(widget, view));
    };
    const bool intoPane = inside(next) && now && !inside(now);
    const bool backToPage = next == view && now && now != view && inside(now);
    if ((intoPane || backToPage) && !UserInputNow())
        g_signal_stop_emission_by_name(window, "set-focus");
}

// Moves the keyboard focus as `move` does, past the guard: for the user.
template <typename Move>
void FocusGuard::ForUser(Move move)
{
    forUser_ = true;
    move();
    forUser_ = false;
}

// The dialog has its size, and its fields their places: the first in the
// order of Tab, which follows those places, is the user name.
void FocusGuard::OnPasswordDialogAllocated(GtkWidget* dialog, GdkRectangle*, FocusGuard* guard)
{
    g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(OnPasswordDialogAllocated), guard);
    guard->ForUser([dialog] { gtk_widget_child_focus(dialog, GTK_DIR_TAB_FORWARD); });
}

void FocusGuard::OnHierarchyChanged()
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    if (!GTK_IS_WINDOW(toplevel) || toplevel == window_)
        return;
    if (window_) {
        g_signal_handler_disconnect(window_, setFocus_);
        g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    }
    window_ = toplevel;
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    setFocus_ = g_signal_connect(window_, "set-focus", G_CALLBACK(OnSetFocus), this);
}

void FocusGuard::FocusPageForUser()
{
    ForUser([this] { gtk_widget_grab_focus(GTK_WIDGET(view_)); });
}

void FocusGuard::FocusPasswordDialogForUser()
{
    // The dialog is the view's child, and goes before the guard.
    if (GtkWidget* dialog = PasswordDialog(view_))
        g_signal_connect(dialog, "size-allocate", G_CALLBACK(OnPasswordDialogAllocated), this);
}
