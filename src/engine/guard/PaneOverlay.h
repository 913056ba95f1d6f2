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
