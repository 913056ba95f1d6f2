#include "Permissions.h"

#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <gtk/gtkunixprint.h>

namespace {

gboolean CloseWindow(gpointer window)
{
    gtk_window_close(GTK_WINDOW(window));
    return G_SOURCE_REMOVE;
}

} // namespace

void Printing::RunDialog(WebKitPrintOperation* operation, GtkWidget* view)
{
    GtkWidget* window = gtk_widget_get_toplevel(view);
    if (!GTK_IS_WINDOW(window))
        window = nullptr;
    running_ = true;
    const gulong closing = window ? g_signal_connect(window, "delete-event", G_CALLBACK(OnWindowClosing), this) : 0;
    // The dialog is made, shown and answered within the engine's call: it is
    // met as it shows, before it is mapped.
    const guint show = g_signal_lookup("show", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(show, 0, OnShown, this, nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // GTK's print dialog leaves blocks of 24 bytes behind each time it shows
    // (a bare GTK program that shows one leaves them too), allocated in GTK's
    // own code, which has no symbols for a suppression to name: the leak
    // check overlooks what is allocated while the dialog runs.
    __lsan_disable();
#endif
    webkit_print_operation_run_dialog(operation, window ? GTK_WINDOW(window) : nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    if (!dialog_)
        g_signal_remove_emission_hook(show, hook);  // none showed
    dialog_ = nullptr;
    running_ = false;
    if (window) {
        g_signal_handler_disconnect(window, closing);
        // The user closed the window while the dialog was open.
        if (std::exchange(closeWindow_, false))
            g_idle_add_full(G_PRIORITY_DEFAULT, CloseWindow, g_object_ref(window), g_object_unref);
    }
}

// The print dialog shows: the window stays the user's. The hook goes with it.
gboolean Printing::OnShown(GSignalInvocationHint*, guint, const GValue* values, gpointer data)
{
    Printing& printing = *static_cast<Printing*>(data);
    GObject* shown = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!GTK_IS_PRINT_UNIX_DIALOG(shown))
        return TRUE;
    printing.dialog_ = GTK_WIDGET(shown);
    gtk_window_set_modal(GTK_WINDOW(shown), FALSE);
    return FALSE;
}

// The user closes the window while the dialog is open: the dialog goes first,
// and the window closes once the engine is done with it.
gboolean Printing::OnWindowClosing(GtkWidget*, GdkEvent*, gpointer data)
{
    Printing& printing = *static_cast<Printing*>(data);
    printing.closeWindow_ = true;
    printing.Close();
    return TRUE;
}

void Printing::Close()
{
    if (dialog_)
        gtk_dialog_response(GTK_DIALOG(dialog_), GTK_RESPONSE_CANCEL);
}

gboolean OnEnterFullscreen(WebKitWebView* view)
{
    // A window already fullscreen (the user's doing) is the engine's to keep
    // as it is: it then neither changes it on entering nor on leaving.
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GdkWindow* shown = gtk_widget_is_toplevel(window) ? gtk_widget_get_window(window) : nullptr;
    return !(shown && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_FULLSCREEN));
}

gboolean OnPermissionRequest(WebKitPermissionRequest* request)
{
    // The engine grants a pointer lock when nobody answers; the pointer must stay the user's.
    if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
        return FALSE;
    webkit_permission_request_deny(request);
    return TRUE;
}
