#include "PageShows.h"

#include <algorithm>
#include <utility>

#include "PageGuard.h"

namespace {

// Dialogs that open less than this apart count as in a row.
constexpr gint64 DialogGap = 3 * G_USEC_PER_SEC;
constexpr int DialogsInARow = 3;

// Closes the page's dialog that the engine shows inside the pane, as its close
// button would: the engine answers the page when its drawing of the dialog goes.
void CloseDialog(WebKitWebView* view)
{
    GList* drawn = nullptr;  // gathered first: destroying a child changes the view's list of them
    gtk_container_forall(GTK_CONTAINER(view), [](GtkWidget* child, gpointer list) {
        if (g_str_equal(G_OBJECT_TYPE_NAME(child), "WebKitScriptDialogImpl"))
            *static_cast<GList**>(list) = g_list_prepend(*static_cast<GList**>(list), child);
    }, &drawn);
    g_list_free_full(drawn, [](gpointer child) { gtk_widget_destroy(GTK_WIDGET(child)); });
}

// Answers a dialog without showing it: an alert is dismissed, a confirmation
// refused, a prompt cancelled, and a leave-page prompt answered "leave".
gboolean AnswerUnseen(WebKitScriptDialog* dialog)
{
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM);
    return TRUE;
}

void OnChooserResponse(GtkDialog* chooser, int response, gpointer)
{
    auto* request = static_cast<WebKitFileChooserRequest*>(g_object_steal_data(G_OBJECT(chooser), "request"));
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
        g_autoptr(GPtrArray) names = g_ptr_array_new_with_free_func(g_free);
        for (GSList* file = files; file; file = file->next)
            g_ptr_array_add(names, file->data);
        g_slist_free(files);  // the names are the array's now
        g_ptr_array_add(names, nullptr);
        webkit_file_chooser_request_select_files(request, reinterpret_cast<const char* const*>(names->pdata));
    } else {
        webkit_file_chooser_request_cancel(request);
    }
    g_object_unref(request);
    gtk_widget_destroy(GTK_WIDGET(chooser));
}

// Sizes and places `window` over the middle of `pane`, so that it covers
// the page that asked for it and leaves the address box free.
void PlaceOverPane(GtkWindow* window, GtkWidget* pane)
{
    GtkAllocation area;
    gtk_widget_get_allocation(pane, &area);
    GdkWindow* drawn = gtk_widget_get_window(pane);
    if (!drawn)
        return;
    int x = 0, y = 0;
    gdk_window_get_origin(drawn, &x, &y);
    const int width = std::min(area.width - 40, 800), height = std::min(area.height - 40, 440);
    gtk_window_resize(window, width, height);
    gtk_window_move(window, x + area.x + (area.width - width) / 2, y + area.y + (area.height - height) / 2);
}

// The engine gives the keyboard focus to a page's dialog, or its request for a
// password, as it appears, wherever the focus was: a page could take the
// user's typing from the address box, over and over. A move of the focus into
// the view from elsewhere in the window that no input of the user's made (there
// is no event being handled) does not happen; the user's click or key still
// moves it.
void OnSetFocus(GtkWindow* window, GtkWidget* next, GtkWidget* view)
{
    GtkWidget* now = gtk_window_get_focus(window);
    const auto inside = [view](GtkWidget* widget) { return widget && gtk_widget_is_ancestor(widget, view); };
    if (inside(next) && now && now != view && !inside(now) && !gtk_get_current_event_device())
        g_signal_stop_emission_by_name(window, "set-focus");
}

} // namespace

PageShows::~PageShows()
{
    CancelAsking();
    if (chooser)
        gtk_widget_destroy(chooser);
}

void PageShows::CloseAll(WebKitWebView* view)
{
    CloseDialog(view);
    if (chooser)
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    CancelAsking();
}

void PageShows::CancelAsking()
{
    // The engine's dialogs for a password go with their requests.
    for (WebKitAuthenticationRequest* request : std::exchange(asking, {})) {
        webkit_authentication_request_cancel(request);
        g_object_unref(request);
    }
}

void PageShows::NewPage(WebKitWebView* view)
{
    CloseAll(view);
    dialogsInARow = 0;
    dialogsMuted = false;
}

gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, Guard* guard)
{
    PageShows& shows = guard->shows;
    // A page never holds the user back from leaving it.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM ||
        guard->load.OnItsWay() || shows.dialogsMuted)
        return AnswerUnseen(dialog);
    const gint64 now = g_get_monotonic_time();
    shows.dialogsInARow = now - shows.lastDialog < DialogGap ? shows.dialogsInARow + 1 : 1;
    shows.lastDialog = now;
    if (shows.dialogsInARow > DialogsInARow) {
        shows.dialogsMuted = true;
        return AnswerUnseen(dialog);
    }
    return FALSE;  // the engine shows it inside the pane
}

gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, Guard* guard)
{
    guard->shows.asking.push_back(WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request)));
    return FALSE;
}

gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer)
{
    return TRUE;
}

gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer)
{
    // The engine grants a pointer lock when nobody answers; the pointer must stay the user's.
    if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
        return FALSE;
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean OnRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, Guard* guard)
{
    PageShows& shows = guard->shows;
    if (shows.chooser) {
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        "选择文件", GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
        g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL, g_dgettext("gtk30", "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);
    gtk_window_set_modal(GTK_WINDOW(chooser), FALSE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(chooser), TRUE);
    // Destroyed unanswered (with the main window, say), the request is cancelled.
    g_object_set_data_full(G_OBJECT(chooser), "request", g_object_ref(request), [](gpointer request) {
        webkit_file_chooser_request_cancel(WEBKIT_FILE_CHOOSER_REQUEST(request));
        g_object_unref(request);
    });
    g_signal_connect(chooser, "response", G_CALLBACK(OnChooserResponse), nullptr);
    g_signal_connect(chooser, "destroy", G_CALLBACK(+[](GtkWidget*, PageShows* shows) { shows->chooser = nullptr; }),
                     &shows);
    shows.chooser = chooser;
    gtk_widget_show(chooser);
    // Once shown: the chooser sets its own remembered size when it is mapped.
    PlaceOverPane(GTK_WINDOW(chooser), GTK_WIDGET(view));
    return TRUE;
}

void OnHierarchyChanged(GtkWidget* view, GtkWidget*, gpointer)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(view);
    if (GTK_IS_WINDOW(toplevel) && !g_object_get_data(G_OBJECT(view), "korvane-focus-window")) {
        g_object_set_data(G_OBJECT(view), "korvane-focus-window", toplevel);
        g_signal_connect_object(toplevel, "set-focus", G_CALLBACK(OnSetFocus), view, G_CONNECT_DEFAULT);
    }
}
