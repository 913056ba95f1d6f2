#pragma once

#include <string>
#include <vector>

#include <webkit2/webkit2.h>

// The files the user asks the pane for. Part of the engine module.
//
// - A file that answers the user's own press in the pane (DesktopHandOff.h) is
//   fetched by the engine itself, so that the page's cookies and login come
//   along, a form's answer and a page's own blob: and data: files included.
// - It is saved in the user's download folder (XDG's, else ~/Downloads), under
//   the name the page gave it (SafeFileName), never over a file that is there
//   (FreePath), and never executable.
// - A bar over the top of the page says, in both languages, with the file's
//   name, that it is coming, has come or has failed; once it has come, the bar
//   offers to open its folder. A file that failed or was cancelled leaves
//   nothing behind.
class Downloads {
public:
    explicit Downloads(WebKitWebView* view) : view_(view) {}
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // Saves the engine's `download` as above.
    void Save(WebKitDownload* download);

private:
    static gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, Downloads* downloads);
    static void OnCreatedDestination(WebKitDownload* download, gchar* destination, Downloads* downloads);
    static void OnFinished(WebKitDownload* download, Downloads* downloads);
    static void OnFailed(WebKitDownload* download, GError* error, Downloads* downloads);
    static void OnBarResponse(GtkInfoBar* bar, gint response, Downloads* downloads);
    static void OnBarDestroyed(GtkWidget* bar, Downloads* downloads);

    // Says `text` in the bar, with the button to open the folder if `done`.
    void Say(const std::string& text, bool done);
    void Forget(WebKitDownload* download);
    void OpenFolder();

    WebKitWebView* view_;
    std::vector<WebKitDownload*> active_;  // saving, each with a reference
    GtkWidget* bar_ = nullptr;    // over the top of the page, once a file was asked for
    GtkWidget* open_ = nullptr;   // its button that opens the folder
    std::string folder_;          // of the last file that came
};

// The name a file is saved under: the last part of `suggested` (the name the
// page gave), with no leading dots, and control characters and those that
// reorder the text around them replaced; "download" if nothing is left.
std::string SafeFileName(const char* suggested);

// A path in `folder` for a file named `name` where no file is: the name
// itself, else "name (1).ext", "name (2).ext", and so on.
std::string FreePath(const std::string& folder, const std::string& name);
