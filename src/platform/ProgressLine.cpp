/*
 * Keeps one progress bar per view, in the overlay around it. Each handler gets the bar through
 * Line, which makes it on first need and stores it on the view, and does nothing without an
 * overlay. A load's start shows it, the estimate moves it, and the load's finish or the process's
 * end hides it.
 */
#include "ProgressLine.h"

#include "PageGuard.h"

namespace {

constexpr char LineKey[] = "korvane-progress-line";

// The view's line, made the first time it is needed; null where the view is in no overlay.
GtkWidget* Line(WebKitWebView* view)
{
    if (auto* line = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view), LineKey)))
        return line;
    GtkOverlay* overlay = PaneOverlay(view);
    if (!overlay)
        return nullptr;
    GtkWidget* line = gtk_progress_bar_new();
    gtk_widget_set_name(line, "page-progress");
    gtk_widget_set_valign(line, GTK_ALIGN_START);
    gtk_widget_set_can_focus(line, FALSE);
    atk_object_set_name(gtk_widget_get_accessible(line), "正在加载 / Loading");
    gtk_overlay_add_overlay(overlay, line);
    gtk_overlay_set_overlay_pass_through(overlay, line, TRUE);
    // The overlay owns it; the view forgets it when it goes.
    g_object_set_data(G_OBJECT(view), LineKey, line);
    // Clears the stored pointer, so the next call makes a new bar rather than use a destroyed one.
    // Connecting with the view as object drops the handler if the view goes first.
    g_signal_connect_object(line, "destroy", G_CALLBACK(+[](GtkWidget*, GObject* view) {
                                g_object_set_data(view, LineKey, nullptr);
                            }), view, G_CONNECT_DEFAULT);
    return line;
}

} // namespace

void OnProgressLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    GtkWidget* line = Line(view);
    if (!line)
        return;
    if (event == WEBKIT_LOAD_STARTED) {
        // Set before showing, so the bar does not appear with the last load's value.
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(line), webkit_web_view_get_estimated_load_progress(view));
        gtk_widget_show(line);
    } else if (event == WEBKIT_LOAD_FINISHED) {
        gtk_widget_hide(line);
    }
}

void OnEstimatedProgress(WebKitWebView* view, GParamSpec*, gpointer)
{
    if (GtkWidget* line = Line(view))
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(line), webkit_web_view_get_estimated_load_progress(view));
}

void OnProgressProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer)
{
    if (GtkWidget* line = Line(view))
        gtk_widget_hide(line);
}
