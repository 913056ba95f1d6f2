/*
 * Answers a page's request for files with a non-modal GTK dialog, whose window pointer in
 * FileChooser doubles as the sign that one is open. The request travels as data on the dialog with
 * a reference of its own, until the response handler takes it and passes on the chosen names or a
 * cancel. Each way of closing ends in the dialog's "destroy" signal, which clears the pointer and
 * lets the next request in.
 */
#include "FileChooser.h"

#include <algorithm>

#include "PaneOverlay.h"

namespace {

void OnChooserDestroyed(GtkWidget*, FileChooser* open)
{
    open->window = nullptr;
}

void OnChooserResponse(GtkDialog* chooser, int response, gpointer)
{
    // Stealing skips the destroy notify, so the request answered here is not cancelled again when
    // the chooser is destroyed below; its reference is now this handler's to drop.
    auto* request = static_cast<WebKitFileChooserRequest*>(g_object_steal_data(G_OBJECT(chooser), "request"));
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
        g_autoptr(GPtrArray) names = g_ptr_array_new_with_free_func(g_free);
        for (GSList* file = files; file; file = file->next)
            g_ptr_array_add(names, file->data);
        g_slist_free(files);  // the names are the array's now
        // The engine reads the names up to a null pointer, as no count is passed.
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
    // An unrealized pane has no window to measure from, so the chooser keeps its own size and
    // place.
    if (!drawn)
        return;
    int x = 0, y = 0;
    gdk_window_get_origin(drawn, &x, &y);
    // A pane of 1000 by 400 gives a chooser of 800 by 360, set in by 100 and 20.
    const int width = std::min(area.width - 40, 800), height = std::min(area.height - 40, 440);
    gtk_window_resize(window, width, height);
    gtk_window_move(window, x + area.x + (area.width - width) / 2, y + area.y + (area.height - height) / 2);
}

} // namespace

FileChooser::~FileChooser()
{
    Cancel();
}

void FileChooser::Cancel()
{
    // The response handler runs before this call returns, so the destructor leaves no chooser
    // holding a pointer to a dead FileChooser.
    if (window)
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
}

gboolean OnRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, FileChooser& open)
{
    // The open chooser keeps its own request; only the newcomer is cancelled. TRUE keeps the
    // engine from showing its default chooser.
    if (open.window) {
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
    g_signal_connect(chooser, "destroy", G_CALLBACK(OnChooserDestroyed), &open);
    open.window = chooser;
    gtk_widget_show(chooser);
    // Once shown: the chooser sets its own remembered size when it is mapped.
    PlaceOverPane(GTK_WINDOW(chooser), GTK_WIDGET(view));
    return TRUE;
}

