#pragma once

#include <deque>
#include <string>

#include <webkit2/webkit2.h>

#include "NoticePage.h"

// The user's own address, which always wins. Part of the engine module.
//
// - What the page shows over the pane goes as it is asked of the engine (the
//   view closes it, told through Asked): its dialog, its requests for a
//   password (from the page or its frames), its file chooser, its option menu
//   and its print dialog; a leave-page prompt is answered with "leave".
// - While it is on its way, the page's process is asked now and then whether it
//   still answers. One that does not is ended, the pane says so and loads the
//   address again, once, in a new process.
// - It leaves a heavy page for a new process, so that the page's memory is
//   given back (for another site the engine starts a new one anyway).
// - A dead web process leaves a notice in the pane; the next address loads as
//   usual. One the program ended past its memory limit, or for its site's
//   storage, leaves a notice that names that limit. One that ended while a page
//   was on its way says so, as the page at its address: the engine ends the
//   process, for one, when the page's server sends it to a local file. Where
//   even the notice's process ends as it starts, the pane waits for the user's
//   next address.
// - An address on a port browsers never reach gets a notice in place of the
//   engine's empty page.
// - A top-level https load that the engine itself ends as cancelled within 5 s
//   of its start is loaded again, once, with nothing shown meanwhile; the
//   user's address stays watched. The engine opens a connection to the server
//   before it asks for the page, and the page's request takes that connection
//   over; where the server's certificate was refused in between, the request
//   ends so, with no word of the certificate. Loaded again, it fails with the
//   certificate's own error. (In the usual case the engine signals
//   load-failed-with-tls-errors, then the load's failure with the TLS error,
//   which the notice shows. The race above was seen in the sanitizers' build,
//   where the engine runs slower: an untrusted certificate's load ended as
//   cancelled, with no word of the certificate, once in three runs of the
//   whole suite.)
// - An address given with the user's own press (a click on 进入, or Enter)
//   takes the keyboard into the page once it commits, as a browser's address
//   bar does, unless the user has moved the keyboard elsewhere meanwhile; or
//   into the engine's password dialog, where its server asks for one first.
// - At first, while the engine's processes are still starting, each address
//   waits for the one before it to arrive (commit or fail), or three seconds:
//   loaded at once, it would cut the one before off before its request was
//   sent. Once one has arrived with none waiting after it, addresses load at
//   once, as in a browser.
class UserLoad {
public:
    // What the view does once the engine has been asked for the user's
    // address `uri`, from the view's own events and from this load's timers
    // alike: what the page shows over the pane goes, the address is a
    // navigation the user started (it may turn out to be a file to save), and
    // the sign of loading shows.
    using Asked = void (*)(WebKitWebView* view, const std::string& uri);

    // For the pane's `view`.
    UserLoad(WebKitWebView* view, Asked asked);
    ~UserLoad();
    UserLoad(const UserLoad&) = delete;
    UserLoad& operator=(const UserLoad&) = delete;

    // Loads `uri` in the view's top-level frame for the user (see above),
    // `byPress` of the user's own (UserInputNow in UserGesture.h).
    void LoadForUser(const char* uri, bool byPress);

    // Shows the pane's own notice in place of a page (NoticePage.h), as the
    // page at `showsAs` (about:blank when null or empty); `then`, if not empty,
    // is the user's address to load again once it is up.
    void ShowNotice(const Notice& notice, std::string then = {}, const char* showsAs = nullptr);

    // The user's address has its answer (a page, a failure, a file to save): it
    // is no longer watched, and the next one in line may go.
    void Answered();

    // Whether the user's address is on its way, and which it is.
    bool OnItsWay() const { return phase_ == Phase::Loading || phase_ == Phase::Replacing; }
    const std::string& Address() const { return address_; }

    // The view's events, in the pane's order; at a commit, and at a process's
    // end, what the page shows over the pane is the view's to close.
    // OnLoadChanged says whether the page is now to have the keyboard (see above).
    bool OnLoadChanged(WebKitLoadEvent event);
    // The engine asks for a password (`request`): says whether its dialog is
    // to have the keyboard, as the page would have (see above). Only for the
    // server of the user's address.
    bool OnAuthenticate(WebKitAuthenticationRequest* request);
    // Says whether the failure is being dealt with here (loaded again), so
    // that nothing is shown for it.
    bool OnLoadFailed(const gchar* uri, const GError* error);
    // `arriving`: the address of the top-level load that was waiting for its
    // answer, if any; `endedFor`: why the program ended the process, past
    // which of its limits, if it did.
    void OnWebProcessTerminated(WebKitWebProcessTerminationReason reason, const std::string& arriving,
                                const Message* endedFor);

private:
    // Where the user's address stands. The moves between phases:
    //   any --LoadForUser-->                          Loading (Replacing to leave a heavy page)
    //   Replacing --the program ended the process-->  Loading
    //   Loading, Replacing --committed, or failed-->  Idle
    //   any --ShowNotice-->                           Notice: for the empty page of a refused
    //                                                   port, a process that did not answer
    //                                                   (with its address to load again, once),
    //                                                   a dead process, a file not saved
    //   Notice --the notice committed-->              NoticeShown, or Idle with nothing to load
    //   NoticeShown --the notice finished loading-->  Loading, once more
    //   Notice --the notice's process crashed-->      Idle. The engine cannot keep a process
    //                                                   alive here, and another notice would
    //                                                   crash the same way, and so on.
    enum class Phase {
        Idle,         // nothing of the user's on its way
        Loading,      // `address_` is on its way, and its process watched
        Replacing,    // the process is being ended, to load `address_` in a new one
        Notice,       // the pane's notice is on its way; then `address_`, if any, loads again
        NoticeShown,  // the notice is there; `address_` loads again once it has finished loading
    };

    // Whether the user's address is to take the keyboard now (see above);
    // spent once it has arrived, or its password dialog come.
    bool TakeKeys();
    void Load(const std::string& uri, bool again = false);
    void LoadAndWatch();
    void StopWatching();
    void Ping();
    void NextTurnIn(guint delayMs);
    void NextInLine();
    static void OnPingAnswered(GObject* view, GAsyncResult* result, gpointer data);
    static gboolean OnPingTimer(gpointer data);
    static gboolean OnTurn(gpointer data);
    static gboolean OnLoadAgain(gpointer data);

    WebKitWebView* view_;
    Asked asked_;

    Phase phase_ = Phase::Idle;
    std::string address_;   // the user's address, in the phases that say so
    bool again_ = false;    // `address_` is loaded again after its process was ended
    // Whether the process answers while the address is on its way.
    guint pingTimer_ = 0;
    GCancellable* ping_ = nullptr;  // the question in flight, null once answered
    gint64 watchedSince_ = 0;       // when the user's address was loaded
    bool answering_ = false;        // the web process has answered a question
    // The first addresses, in line.
    bool started_ = false;          // the user's first addresses have all arrived
    std::deque<std::string> line_;  // the user's addresses waiting for the one before them
    guint turn_ = 0;                // the source that loads the first of them
    // The address that takes the keyboard into the page, and where the
    // keyboard was when the user gave it.
    std::string keysFor_;
    GWeakRef keysWere_;
    // The https load cancelled early (see above).
    gint64 startedAt_ = 0;          // when the top-level load under way started
    std::string loadedAgain_;       // an address loaded again, until a page commits
    guint againSource_ = 0;        // the source that loads it again
};
