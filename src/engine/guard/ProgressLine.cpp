#include "ProgressLine.h"

#include "PaneOverlay.h"

namespace {

constexpr char LineKey[] = "korvane-progress-line";

// The view's line, made the first time it is needed; null where the view is in no overlay.
// The view forgets its line when the line goes.
void OnLineDestroyed(GtkWidget*, GObject* view)
{
    g_object_set_data(view, LineKey, nullptr);
}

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
    g_signal_connect_object(line, "destroy", G_CALLBACK(OnLineDestroyed), view, G_CONNECT_DEFAULT);
    return line;
}

// Shows the line at the engine's estimate. Setting a fraction redraws the
// line, and so the page under it, even when the fraction is unchanged: it is
// set only when it changes.
void ShowLine(WebKitWebView* view, GtkWidget* line)
{
    const double estimate = webkit_web_view_get_estimated_load_progress(view);
    if (gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(line)) != estimate)
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(line), estimate);
    gtk_widget_show(line);
}

} // namespace

void ShowProgressLine(WebKitWebView* view)
{
    if (GtkWidget* line = Line(view))
        ShowLine(view, line);
}

void OnProgressLoadChanged(WebKitWebView* view, WebKitLoadEvent event)
{
    GtkWidget* line = Line(view);
    if (!line)
        return;
    if (event == WEBKIT_LOAD_STARTED)
        ShowLine(view, line);
    else if (event == WEBKIT_LOAD_FINISHED)
        gtk_widget_hide(line);
}

void OnEstimatedProgress(WebKitWebView* view)
{
    GtkWidget* line = Line(view);
    if (!line || !gtk_widget_get_visible(line))
        return;
    // An address that only moves within the page shown starts no load: the
    // engine's estimate goes back to where it was, and the line goes.
    if (!webkit_web_view_is_loading(view) && webkit_web_view_get_estimated_load_progress(view) >= 1.0)
        gtk_widget_hide(line);
    else
        ShowLine(view, line);
}

void OnProgressProcessEnded(WebKitWebView* view)
{
    if (GtkWidget* line = Line(view))
        gtk_widget_hide(line);
}
