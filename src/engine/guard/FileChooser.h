#pragma once

#include <webkit2/webkit2.h>

// A page's file chooser. Part of the engine module. It is a window of its own
// over the middle of the pane, one at a time, that leaves the main window
// usable; it offers local files only, and goes with the page and when the
// user's address wins.
struct FileChooser {
    FileChooser() = default;
    ~FileChooser();
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    // Closes it, if open; the page's request is cancelled.
    void Cancel();

    GtkWidget* window = nullptr;
};

gboolean OnRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, FileChooser& open);
