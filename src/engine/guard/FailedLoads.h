#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "NoticePage.h"

class UserLoad;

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
// - A top-level https load that the engine ends as cancelled soon after its
//   start is loaded again, once (UserLoad.h). Later, such a cancellation is
//   the engine's early connection giving up after 10 s on a server that does
//   not answer, and the notice says so.
//
// What the pane knows of the top-level load under way: the time its server has
// left to answer, and the redirections it has followed.
class LoadWatch {
public:
    // For the pane's `view`, whose user's address is `load`.
    LoadWatch(WebKitWebView* view, UserLoad& load) : view_(view), load_(load) {}
    ~LoadWatch();
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    // Stops the wait for an answer: the load has one, or its process ended.
    void Stop();
    // The address of the top-level load while it waits for its answer, else empty.
    std::string Arriving() const { return timer_ ? address_ : std::string(); }

    // The view's events, in the pane's order.
    void OnLoadChanged(WebKitLoadEvent event);
    // Shows the notice for a failed load, and says whether it did: nothing for
    // a load cut off, or one that became a file to save.
    bool OnLoadFailed(const gchar* uri, const GError* error);

private:
    static gboolean OnNoAnswer(gpointer data);

    WebKitWebView* view_;
    UserLoad& load_;
    guint timer_ = 0;
    int redirects_ = 0;
    std::string address_;  // where the load is going
};

// What happened, in plain words, for a load that failed with `error` from the
// engine after `redirects` redirections.
Notice NoticeFor(const GError* error, int redirects);
