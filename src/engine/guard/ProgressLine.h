#pragma once

#include <webkit2/webkit2.h>

// The sign of loading. Part of the engine module. While the top-level page
// loads, a thin line along the top edge of the pane shows how far the load has
// come, by the engine's estimate. It is drawn over the page, in the view's
// overlay, and takes none of the page's space nor its input; assistive
// technologies see a progress bar with its value.

// Shows the line for a load just asked of the engine, before the engine starts
// it. Once a new page process runs, the engine holds any redraw of the page
// until that process answers, and the process does not answer while its load
// waits for this program: a line first shown then would stop the window, and
// the load with it, for up to half a second.
void ShowProgressLine(WebKitWebView* view);
void OnProgressLoadChanged(WebKitWebView* view, WebKitLoadEvent event);
void OnEstimatedProgress(WebKitWebView* view);
// A page process that ends mid-load ends its load without a word: the line goes too.
void OnProgressProcessEnded(WebKitWebView* view);
