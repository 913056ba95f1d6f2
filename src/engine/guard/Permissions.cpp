#include "Permissions.h"

#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "PressLifetimes.h"

namespace {

// How often, and how many times, the engine's print dialog is looked for.
constexpr guint SeekEveryMs = 50;
constexpr int SeekTimes = 100;

// GTK's overlay scrollbars fade out on a timer, which the print dialog's
// teardown can start anew on a scrolled window that is then freed: a second
// later the timer reads freed memory (seen under the address sanitizer, right
// after a dialog was answered). The dialog's scrolled windows get classic
// scrollbars, which keep no timer.
void ClassicScrollbars(GtkWidget* widget, gpointer)
{
    if (GTK_IS_SCROLLED_WINDOW(widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), ClassicScrollbars, nullptr);
}

} // namespace

Printing::~Printing()
{
    StopWatching();
}

void Printing::RunDialog(WebKitPrintOperation* operation, GtkWidget* view)
{
    GtkWidget* window = gtk_widget_get_toplevel(view);
#if defined(__SANITIZE_ADDRESS__)
    // GTK's print dialog leaves blocks of 24 bytes behind each time it shows
    // (a bare GTK program that shows one leaves them too), allocated in GTK's
    // own code, which has no symbols for a suppression to name: the leak
    // check overlooks what is allocated while the dialog runs.
    __lsan_disable();
#endif
    webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(window) ? GTK_WINDOW(window) : nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

bool Printing::Refuse(GtkWidget* view)
{
    if (g_get_monotonic_time() - std::exchange(pressedAt_, 0) >= PrintAfterPressUs)
        return true;
    GtkWidget* window = gtk_widget_get_toplevel(view);
    if (GTK_IS_WINDOW(window) && !window_) {
        window_ = GTK_WIDGET(g_object_ref(window));
        closing_ = g_signal_connect(window_, "delete-event", G_CALLBACK(OnWindowClosing), this);
        sought_ = 0;
        seeking_ = g_timeout_add(SeekEveryMs, OnDialogShown, this);
    }
    return false;
}

// The engine's print dialog runs a loop of its own until it is answered: this
// runs in it, and lets the window be once the dialog shows.
gboolean Printing::OnDialogShown(gpointer data)
{
    Printing& printing = *static_cast<Printing*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window && !printing.dialog_; window = window->next)
        if (GTK_IS_DIALOG(window->data) && g_str_equal(G_OBJECT_TYPE_NAME(window->data), "GtkPrintUnixDialog") &&
            gtk_widget_get_visible(GTK_WIDGET(window->data)))
            printing.dialog_ = GTK_WIDGET(window->data);
    g_list_free(windows);
    if (!printing.dialog_) {
        if (++printing.sought_ < SeekTimes)
            return G_SOURCE_CONTINUE;
        printing.seeking_ = 0;
        printing.StopWatching();  // none came
        return G_SOURCE_REMOVE;
    }
    printing.seeking_ = 0;
    g_object_weak_ref(G_OBJECT(printing.dialog_), OnDialogGone, data);
    gtk_window_set_modal(GTK_WINDOW(printing.dialog_), FALSE);  // the window stays the user's
    ClassicScrollbars(printing.dialog_, nullptr);
    if (printing.closeWindow_)
        printing.Close();
    return G_SOURCE_REMOVE;
}

// The engine is done with its dialog: the window closes if the user closed it meanwhile.
void Printing::OnDialogGone(gpointer data, GObject*)
{
    Printing& printing = *static_cast<Printing*>(data);
    printing.dialog_ = nullptr;
    if (std::exchange(printing.closeWindow_, false) && printing.window_)
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer window) {
            gtk_window_close(GTK_WINDOW(window));
            return G_SOURCE_REMOVE;
        }, g_object_ref(printing.window_), g_object_unref);
    printing.StopWatching();
}

// The user closes the window while the dialog is open: the dialog goes first,
// and the window closes once the engine is done with it.
gboolean Printing::OnWindowClosing(GtkWidget*, GdkEvent*, gpointer data)
{
    Printing& printing = *static_cast<Printing*>(data);
    if (!printing.dialog_ && !printing.seeking_)
        return FALSE;
    printing.closeWindow_ = true;
    printing.Close();
    return TRUE;
}

void Printing::StopWatching()
{
    if (seeking_)
        g_source_remove(std::exchange(seeking_, 0));
    if (dialog_)
        g_object_weak_unref(G_OBJECT(std::exchange(dialog_, nullptr)), OnDialogGone, this);
    if (window_) {
        g_signal_handler_disconnect(window_, closing_);
        g_object_unref(std::exchange(window_, nullptr));
    }
}

void Printing::Close()
{
    if (dialog_)
        gtk_dialog_response(GTK_DIALOG(dialog_), GTK_RESPONSE_CANCEL);
}

gboolean OnPermissionRequest(WebKitPermissionRequest* request)
{
    // The engine grants a pointer lock when nobody answers; the pointer must stay the user's.
    if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
        return FALSE;
    webkit_permission_request_deny(request);
    return TRUE;
}
