/*
 * Turns one key press into a question and, on the accepting answer alone, into an asynchronous
 * clearing of the website data of the view's context. The key handler builds the dialog and
 * returns at once; the answer arrives later through the dialog's response signal, and the outcome
 * of the clearing later still, where only a failure is printed.
 */
#include "ClearSiteData.h"

#include "Messages.h"

namespace {

void OnCleared(GObject* storage, GAsyncResult* result, gpointer)
{
    g_autoptr(GError) error = nullptr;
    if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(storage), result, &error))
        g_printerr("%s: %s\n", g_get_prgname(), Messages::NotCleared.WithCause(error->message).c_str());
}

void OnAnswered(GtkDialog* asking, int answer, WebKitWebView* view)
{
    // Escape or closing the window answers with another response, so it only destroys the dialog.
    // The timespan 0 clears data of every age, and the clearing does not need the dialog, which
    // goes before it finishes.
    if (answer == GTK_RESPONSE_ACCEPT)
        webkit_website_data_manager_clear(webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view)),
                                          WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, OnCleared, nullptr);
    gtk_widget_destroy(GTK_WIDGET(asking));
}

} // namespace

gboolean OnClearSiteDataKey(WebKitWebView* view, GdkEventKey* key, PaneQuestion& question)
{
    // The mask drops lock keys, so Caps Lock does not matter, while Ctrl+Shift+Alt+Delete fails
    // the exact comparison and is left to others.
    const guint held = key->state & gtk_accelerator_get_default_mod_mask();
    if (held != (GDK_CONTROL_MASK | GDK_SHIFT_MASK) || (key->keyval != GDK_KEY_Delete && key->keyval != GDK_KEY_KP_Delete))
        return FALSE;
    if (GtkWindow* asking = question.Asking()) {
        gtk_window_present_with_time(asking, key->time);
        return TRUE;
    }
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWidget* asking = gtk_message_dialog_new(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                               GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "%s", Messages::ClearSiteData.OneLine().c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(asking), "%s",
                                             Messages::ClearSiteDataDetail.Paragraphs().c_str());
    gtk_window_set_title(GTK_WINDOW(asking), Messages::ClearSiteData.OneLine().c_str());
    gtk_widget_set_name(asking, "clear-site-data");
    gtk_dialog_add_button(GTK_DIALOG(asking), Messages::Cancel.OneLine().c_str(), GTK_RESPONSE_CANCEL);
    GtkWidget* clear = gtk_dialog_add_button(GTK_DIALOG(asking), Messages::Clear.OneLine().c_str(), GTK_RESPONSE_ACCEPT);
    gtk_style_context_add_class(gtk_widget_get_style_context(clear), GTK_STYLE_CLASS_DESTRUCTIVE_ACTION);
    gtk_dialog_set_default_response(GTK_DIALOG(asking), GTK_RESPONSE_CANCEL);  // Enter clears nothing
    // Connected as an object, the handler is dropped if the view goes first, so it never runs with
    // a freed view.
    g_signal_connect_object(asking, "response", G_CALLBACK(OnAnswered), view, G_CONNECT_DEFAULT);
    question.Hold(asking, GTK_WIDGET(view));
    gtk_window_present_with_time(GTK_WINDOW(asking), key->time);
    return TRUE;
}
