#pragma once

#include <webkit2/webkit2.h>

// The sign of loading. Part of the engine module. While the top-level page
// loads, a thin line along the top edge of the pane shows how far the load has
// come, by the engine's estimate. It is drawn over the page, in the view's
// overlay, and takes none of the page's space nor its input; assistive
// technologies see a progress bar with its value.
void OnProgressLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer);
void OnEstimatedProgress(WebKitWebView* view, GParamSpec*, gpointer);
// A page process that ends mid-load ends its load without a word: the line goes too.
void OnProgressProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer);
