#pragma once

#include <webkit2/webkit2.h>

// The sign of loading. Part of the engine module. While the top-level page
// loads, a thin line along the top edge of the pane shows how far the load has
// come, by the engine's estimate. It is drawn over the page, in the view's
// overlay, and takes none of the page's space nor its input; assistive
// technologies see a progress bar with its value.
// Shows the line for a load just asked of the engine, before the engine starts
// it. Shown only once the engine said the load had started, the line redrew
// the page while a page process that had just started was waiting for this
// program to let the page's answer through; the engine holds such a redraw
// until that process answers, so the window and the load stood still for half
// a second.
void ShowProgressLine(WebKitWebView* view);
void OnProgressLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer);
void OnEstimatedProgress(WebKitWebView* view, GParamSpec*, gpointer);
// A page process that ends mid-load ends its load without a word: the line goes too.
void OnProgressProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer);
