#pragma once

#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "NoticePage.h"

// What the pane shows when its page cannot be loaded. Part of the engine module.
// - A top-level load that fails shows the pane's notice instead of the engine's
//   one English line. It says what happened in plain words, Chinese first (the
//   name could not be resolved, the connection was refused, the certificate is
//   not trusted, too many redirects, the server did not answer), then the
//   address and the engine's own message. Nothing offers a way past a
//   certificate error. A load cancelled, or one left to the desktop, shows
//   nothing of its own.
// - A server that has been silent for 60 s (AnswerLimitS in EngineLimits.h)
//   while the top-level page loads gets a bar over the page that says so, with
//   the address, while the load goes on: every part of the answer that arrives
//   (a redirection, the response, its data, as the engine's estimate of the
//   load moves) starts the count again, and takes the bar away. Escape in the
//   pane stops the load; the user's next address loads at any time. (The
//   engine says nothing of an answer's first few hundred bytes until they are
//   all there, or the answer ends: measured, a server that sent 38 bytes and
//   then one more every 5 s was silent to the pane until its end. Once a page
//   has begun, each byte moves the estimate.)
// - A top-level https load that the engine ends as cancelled soon after its
//   start is loaded again, once (UserLoad.h). Later, such a cancellation is
//   the engine's early connection giving up after 10 s on a server that does
//   not answer, and the notice says so.
//
// What the pane knows of the top-level load under way: how long its server has
// been silent, and the redirections it has followed.
class LoadWatch {
public:
    // For the pane's `view`.
    explicit LoadWatch(WebKitWebView* view) : view_(view) {}
    ~LoadWatch();
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    // Stops watching the load: it has ended, or its process.
    void Stop();
    // The address of the top-level load while it waits for its response, else empty.
    std::string Arriving() const { return timer_ && !answered_ ? address_ : std::string(); }

    // The view's events, in the pane's order. `usersAddress`: the user's own
    // address while it is on its way, else empty: the view may still name the
    // page before it then, as after its process was replaced.
    void OnLoadChanged(WebKitLoadEvent event, const std::string& usersAddress);
    // The engine's estimate of the load moved: part of the answer arrived.
    void OnProgress();
    // The notice for a failed load: none for a load cut off, or one that
    // became a file to save.
    std::optional<Notice> OnLoadFailed(const gchar* uri, const GError* error);

private:
    static gboolean OnSilence(gpointer data);
    void Listen();
    void ShowSilence();
    void HideSilence();

    WebKitWebView* view_;
    guint timer_ = 0;           // while the load is watched: when its server will have been silent too long
    gint64 heardAt_ = 0;        // when the server was last heard from
    bool answered_ = false;     // the load has its response
    int redirects_ = 0;
    std::string address_;       // where the load is going
    GtkWidget* silence_ = nullptr;  // the bar that says the server is silent
};

// What happened, in plain words, for a load that failed with `error` from the
// engine after `redirects` redirections.
Notice NoticeFor(const GError* error, int redirects);
