#include "ProgressLine.h"

#include "PaneOverlay.h"

// The view may go before its overlay, and so before the line.
ProgressLine::~ProgressLine()
{
    if (line_)
        g_signal_handlers_disconnect_by_data(line_, &line_);
}

// The view's line, made the first time it is needed; null where the view is
// in no overlay. The line is forgotten when it goes with the overlay.
GtkWidget* ProgressLine::Line()
{
    if (line_)
        return line_;
    GtkOverlay* overlay = PaneOverlay(view_);
    if (!overlay)
        return nullptr;
    line_ = gtk_progress_bar_new();
    gtk_widget_set_name(line_, "page-progress");
    gtk_widget_set_valign(line_, GTK_ALIGN_START);
    gtk_widget_set_can_focus(line_, FALSE);
    atk_object_set_name(gtk_widget_get_accessible(line_), "正在加载 / Loading");
    gtk_overlay_add_overlay(overlay, line_);
    gtk_overlay_set_overlay_pass_through(overlay, line_, TRUE);
    g_signal_connect(line_, "destroy", G_CALLBACK(gtk_widget_destroyed), &line_);
    return line_;
}

// Shows the line at the engine's estimate. Setting a fraction redraws the
// line, and so the page under it, even when the fraction is unchanged: it is
// set only when it changes.
void ProgressLine::ShowAtEstimate(GtkWidget* line)
{
    const double estimate = webkit_web_view_get_estimated_load_progress(view_);
    if (gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(line)) != estimate)
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(line), estimate);
    gtk_widget_show(line);
}

void ProgressLine::Show()
{
    if (GtkWidget* line = Line())
        ShowAtEstimate(line);
}

void ProgressLine::OnLoadChanged(WebKitLoadEvent event)
{
    GtkWidget* line = Line();
    if (!line)
        return;
    if (event == WEBKIT_LOAD_STARTED)
        ShowAtEstimate(line);
    else if (event == WEBKIT_LOAD_FINISHED)
        gtk_widget_hide(line);
}

void ProgressLine::OnEstimatedProgress()
{
    GtkWidget* line = Line();
    if (!line || !gtk_widget_get_visible(line))
        return;
    // An address that only moves within the page shown starts no load: the
    // engine's estimate goes back to where it was, and the line goes.
    if (!webkit_web_view_is_loading(view_) && webkit_web_view_get_estimated_load_progress(view_) >= 1.0)
        gtk_widget_hide(line);
    else
        ShowAtEstimate(line);
}

void ProgressLine::OnProcessEnded()
{
    if (GtkWidget* line = Line())
        gtk_widget_hide(line);
}
