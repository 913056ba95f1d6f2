#pragma once

#include <webkit2/webkit2.h>

// The sign of loading. Part of the engine module. While the top-level page
// loads, a thin line along the top edge of the pane shows how far the load has
// come, by the engine's estimate. It is drawn over the page, in the view's
// overlay, and takes none of the page's space nor its input; assistive
// technologies see a progress bar with its value.
class ProgressLine {
public:
    explicit ProgressLine(WebKitWebView* view) : view_(view) {}
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows the line for a load just asked of the engine, before the engine
    // starts it. Once a new page process runs, the engine holds any redraw of
    // the page until that process answers, and the process does not answer
    // while its load waits for this program: a line first shown then would
    // stop the window, and the load with it, for up to half a second.
    void Show();

    // The view's events.
    void OnLoadChanged(WebKitLoadEvent event);
    void OnEstimatedProgress();
    // A page process that ends mid-load ends its load without a word: the line goes too.
    void OnProcessEnded();

private:
    GtkWidget* Line();
    void ShowAtEstimate(GtkWidget* line);

    WebKitWebView* view_;
    GtkWidget* line_ = nullptr;  // made the first time it is needed; the overlay owns it
};
