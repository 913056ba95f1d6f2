#pragma once

#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "DownloadFiles.h"

// The files the user asks the pane for. Part of the engine module.
//
// - A file that answers the user's gesture in the pane (UserGesture.h) is
//   fetched by the engine itself, so that the page's cookies and login come
//   along, a form's answer and a page's own blob: and data: files included.
// - It is saved in the user's download folder (XDG's, else ~/Downloads), under
//   the name the page gave it, never over a file that is there, and never
//   executable (DownloadFiles.h).
// - A bar right above the page's top edge (in the window's overlay, Form.h,
//   where no page can draw: a page can draw a look-alike only within its own
//   area), as wide as the page, says, in both languages, with the file's
//   name, that it is coming (with how much of it has come, and of how much),
//   has come, has failed or was cancelled; once it has come, the bar offers to
//   open its folder; a file to save that answered nothing of the user's was
//   not saved (SayRefused). While a file comes, the bar's Cancel, and its ×,
//   cancel it: the bar never hides a file on its way. A server that has sent nothing
//   for the answer limit (AnswerLimitS in EngineLimits.h) is named in the bar
//   while the file waits.
// - An answer shorter than its length (Content-Length) has failed, as one cut
//   off does. A file that failed or was cancelled leaves nothing behind.
// - What is on its way is written down in a journal (DownloadJournal): what a
//   run that was killed left half-written is removed at the next start.
class Downloads {
public:
    explicit Downloads(WebKitWebView* view) : view_(view) {}
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // Saves the engine's `download` as above.
    void Save(WebKitDownload* download);

    // Says in the bar that a file to save at `uri` (named by its server's
    // `response`, if it has come) was not saved: it answered nothing of the user's.
    void SayRefused(const char* uri, WebKitURIResponse* response);

private:
    static gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, Downloads* downloads);
    static void OnCreatedDestination(WebKitDownload* download, gchar* destination, Downloads* downloads);
    static void OnReceivedData(WebKitDownload* download, guint64 length, Downloads* downloads);
    static void OnFinished(WebKitDownload* download, Downloads* downloads);
    static void OnFailed(WebKitDownload* download, GError* error, Downloads* downloads);
    static gboolean OnSilence(gpointer data);
    static void OnBarResponse(GtkInfoBar* bar, gint response, Downloads* downloads);
    static void OnBarDestroyed(GtkWidget* bar, Downloads* downloads);

    // Says `text` in the bar, with the button to open the folder if `done`.
    void Say(const std::string& text, bool done);
    // Says how far the last file on its way has come.
    void SayProgress();
    void Fail(WebKitDownload* download, bool cancelled);
    void Forget(WebKitDownload* download);
    void CancelAll();
    void OpenFolder();
    std::vector<std::string> OnTheirWay() const;  // the paths of the files on their way

    WebKitWebView* view_;
    std::vector<WebKitDownload*> active_;  // saving, each with a reference, the last asked for last
    gint64 heardAt_ = 0;          // when their server last sent something
    guint silence_ = 0;           // the timer that waits for the answer limit since then
    GtkWidget* bar_ = nullptr;    // above the page, once a file was asked for
    GtkWidget* open_ = nullptr;   // its button that opens the folder
    GtkWidget* cancel_ = nullptr; // its button that cancels what is on its way
    std::string folder_;          // of the last file that came
    DownloadJournal journal_;     // of what is on its way
};
