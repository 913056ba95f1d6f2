#pragma once

#include <string>

#include <webkit2/webkit2.h>

// A new page process starts only where its sandbox can. Part of the engine
// module.
//
// The engine ends the whole program when bubblewrap cannot make the sandbox of
// a page process it starts (Sandbox.h). The program asks bubblewrap before the
// first page; the pane asks again before each load that the engine serves with
// a new process: the user's address or a navigation of the page's to another
// site than the page's, and any load after the page's process ended (it
// crashed, the memory watch ended it, or the pane did). A frame's navigation to
// another site is asked for too, as the engine does not say which frame
// navigates. It asks then and there, before the engine goes on: the engine
// starts the new process while a navigation's decision is still to come.
// So is what a page process needs of the desktop, which the sandbox binds
// for it (PageProcessProblem): the display's socket file and the runtime
// folder, without which it ends as it starts, and the engine with it.
// What no check foresees, a new page process that ends as it starts (killed,
// say), is reported as it happens (LaunchFailures.h), and treated the same way.
// Where the sandbox cannot start, or a page process could not, nothing is
// loaded: a notice over the pane says why in both languages, one line goes to
// standard error, the page takes no input, and the user's next address asks
// again.
//
// Asking takes some 5 to 7 ms. An answer that the sandbox starts holds for the
// next process the engine starts, within a second, so that a page's many
// frames of other sites ask once.
class SandboxWatch {
public:
    explicit SandboxWatch(WebKitWebView* view) : view_(view) {}
    ~SandboxWatch();
    SandboxWatch(const SandboxWatch&) = delete;
    SandboxWatch& operator=(const SandboxWatch&) = delete;

    // Whether loading `uri` now may start a new page process.
    bool NewProcessFor(const char* uri) const;
    // Whether the page's process is there (any load would otherwise start one).
    bool ProcessUp() const { return processUp_; }
    // Whether the sandbox starts; where it does not, the notice shows.
    bool Starts();
    // Whether the notice shows: no page loads until the user's next address.
    bool Refused() const { return notice_ != nullptr; }

    // The view's events.
    void OnCommitted(const char* uri);
    void OnProcessEnded() { processUp_ = false; }
    // A new page process ended as it started, for `cause`: the notice shows.
    void OnEndedAsItStarted(const std::string& cause);

private:
    // No page loads, for `problem`: the sandbox's (`sandbox`) or a page process's.
    void Refuse(const std::string& problem, bool sandbox);
    void ShowNotice(const std::string& text);
    void HideNotice();

    WebKitWebView* view_;
    bool processUp_ = true;  // the first one is the program's to ask for
    std::string site_;       // of the page shown (a redirection moves the view's address before)
    GtkWidget* notice_ = nullptr;
};
