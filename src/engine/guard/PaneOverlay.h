#pragma once

#include <webkit2/webkit2.h>

// The overlay the pane puts `view` in, where what the pane draws over the page
// goes (a page's dialog or option menu, the sign of loading); null where the
// view is in none.
inline GtkOverlay* PaneOverlay(WebKitWebView* view)
{
    GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view));
    return GTK_IS_OVERLAY(parent) ? GTK_OVERLAY(parent) : nullptr;
}

// The overlay over the whole window that `view` is in (the outermost one), where
// what the pane draws beyond the page's area goes; the pane's own where the
// window has none; null where the view is in none.
inline GtkOverlay* WindowOverlay(WebKitWebView* view)
{
    GtkOverlay* found = PaneOverlay(view);
    for (GtkWidget* up = found ? gtk_widget_get_parent(GTK_WIDGET(found)) : nullptr; up; up = gtk_widget_get_parent(up))
        if (GTK_IS_OVERLAY(up))
            found = GTK_OVERLAY(up);
    return found;
}

// What the pane draws beyond the page's area belongs to its overlay `pane`:
// `widget` is marked so (SetPanePart), and whether a widget is in the pane or
// in such a part is asked here.
constexpr char PanePartKey[] = "korvane-pane-part";

inline void SetPanePart(GtkWidget* widget, GtkOverlay* pane)
{
    g_object_set_data(G_OBJECT(widget), PanePartKey, pane);
}

inline bool InPane(GtkWidget* widget, GtkOverlay* pane)
{
    for (; widget; widget = gtk_widget_get_parent(widget))
        if (widget == GTK_WIDGET(pane) || g_object_get_data(G_OBJECT(widget), PanePartKey) == pane)
            return true;
    return false;
}

// A bar across the top of the page in `pane`, named `name` and of the style
// class "pane-bar", that says what its label (PaneBarLabel) holds; it takes
// none of the page's space.
inline GtkWidget* NewPaneBar(GtkOverlay* pane, const char* name, GtkMessageType type)
{
    GtkWidget* bar = gtk_info_bar_new();
    gtk_widget_set_name(bar, name);
    gtk_style_context_add_class(gtk_widget_get_style_context(bar), "pane-bar");
    gtk_widget_set_valign(bar, GTK_ALIGN_START);
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), type);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_widget_set_margin_start(label, 6);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
    g_object_set_data(G_OBJECT(bar), "korvane-bar-label", label);
    gtk_overlay_add_overlay(pane, bar);
    gtk_widget_show_all(bar);
    return bar;
}

inline GtkLabel* PaneBarLabel(GtkWidget* bar)
{
    return GTK_LABEL(g_object_get_data(G_OBJECT(bar), "korvane-bar-label"));
}
