#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "NoticePage.h"

struct Guard;

// What the pane shows when its page cannot be loaded. Part of the engine module.
// - A top-level load that fails shows the pane's notice instead of the engine's
//   one English line. It says what happened in plain words, Chinese first (the
//   name could not be resolved, the connection was refused, the certificate is
//   not trusted, too many redirects, the server did not answer), then the
//   address and the engine's own message. Nothing offers a way past a
//   certificate error. A load cancelled, or one left to the desktop, shows
//   nothing of its own.
// - A server that has not answered the top-level load within 60 s (AnswerLimitS
//   in EngineLimits.h; a slow one may take long, and the progress line shows
//   meanwhile) has the load stopped, and the notice says so. The user's next
//   address still loads at any time.
// - A top-level https load that the engine itself ends as cancelled within 5 s
//   of its start is loaded again, once, with nothing shown meanwhile. The engine
//   opens a connection to the server before it asks for the page, and the
//   page's request takes that connection over; where the server's certificate
//   was refused in between, the request ends so, with no word of the
//   certificate. Loaded again, it fails with the certificate's own error.
//   Later, such a cancellation is that early connection giving up after 10 s
//   on a server that does not answer, and the notice says so.
//
// What the pane knows of the top-level load under way: the time its server has
// left to answer, and the redirections it has followed.
struct LoadWatch {
    LoadWatch() = default;
    ~LoadWatch();
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    // Stops the wait for an answer.
    void Stop();

    guint timer = 0;
    int redirects = 0;
    std::string address;      // where the load is going
    gint64 startedAt = 0;     // when it started
    std::string loadedAgain;  // an address loaded again after such a cancellation, until a page commits
    guint again = 0;          // the source that loads it again
};

// What happened, in plain words, for a load that failed with `error` from the
// engine after `redirects` redirections.
Notice NoticeFor(const GError* error, int redirects);

void OnLoadWatchLoadChanged(WebKitWebView* view, WebKitLoadEvent event, Guard* guard);
void OnLoadWatchProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason, Guard* guard);
gboolean OnLoadFailedNotice(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, Guard* guard);
