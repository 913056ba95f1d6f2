#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <glib.h>

// The user's gesture in the pane: what a page may do only in answer to the
// user. Part of the engine module; the pane's view owns one.
//
// It records the user's own presses in the pane (a mouse button or a key),
// the user's answers to a page's dialogs, and the navigations the user
// started: one that the engine says a press began (its
// webkit_navigation_action_is_user_gesture), and the user's own address (进入).
// Every request of a page's that reaches the desktop or holds the user back
// asks it, and only it:
//
//   request                          allowed by                          for how long
//   a new window (the desktop's      a press, once, that the engine      until the next press
//   browser)                         says began it; one a page's script
//                                    opens, from the frame it landed in
//                                    or one of the same origin above or
//                                    below it
//   a navigation whose answer may    the same press (one of the two)     the answer: see below
//   reach the desktop
//   a file to save, another          the answer to a navigation the      while it is on its way
//   program's link                   user started, once
//   what the user pointed at in      the context menu's press, once      ChosenFromMenuUs
//   the context menu
//   printing                         a press, once, from the frame it    PrintAfterPressUs
//                                    landed in or one of the same
//                                    origin above or below it
//   a page's option menu             a press, once                       MenuAfterPressUs
//   a dialog past the third          each press or answer lets three     until the next page
//   a question before leaving        any press on the page               until the next page
//
// Which frame a press landed in, and which frame asks to print or opens a
// window with script, the page's process reports (FramesMessage.h): a press
// on a page gives a frame of another origin in it nothing, and a press in a
// frame gives the page nothing of another origin than the frame's, as the web
// platform's user activation goes. A print request, or a script's new window,
// that no report names is refused. (The engine hands a press on to a frame of
// another origin with the page's postMessage, and says nothing of which frame
// a navigation comes from: a link's new window and a file that such a frame
// asks for with a press it was handed are the engine's word.)
//
// A navigation the user started stays started however slow its server, until
// its answer comes (a page, or a file to save), its top-level load fails, the
// user starts another, or a new page commits: then it is spent. (The engine
// does not say which navigation a redirect continues: one the user started
// that is redirected and then fails stays started until the next page.) A
// new page also ends every press on the page before.
//
// The lifetimes, in microseconds of the monotonic clock, with their reasons:

// What the user pointed at with the context menu may be saved, or opened in
// the desktop's browser, this long after: the user reads the menu first.
inline constexpr gint64 ChosenFromMenuUs = 10 * G_USEC_PER_SEC;

// A page's print request may answer the press this long after: a page may
// prepare what it prints first (a document viewer draws its pages).
inline constexpr gint64 PrintAfterPressUs = 10 * G_USEC_PER_SEC;

// A page's option menu may open this long after the press: a busy page answers
// a click late, and a menu much later was not asked for.
inline constexpr gint64 MenuAfterPressUs = 2 * G_USEC_PER_SEC;

// The page's report that it left the user's Alt+arrow or turn of the wheel
// with Ctrl alone acts this long after the press (PaneKeys.h): a busy page
// answers late, and a step back much later was not asked for.
inline constexpr gint64 LeftAloneAfterPressUs = 2 * G_USEC_PER_SEC;

// How long a print request, or a script's new window, waits for the page's
// process to say which frame asks, and where the user's last press on the page
// landed (FramesMessage.h): the first is sent before the request, but handed
// on after it for a frame that the page's script has just made, and now and
// then for others; it comes within a tenth of a millisecond (measured in the
// window tests' print cases). The second comes once the press has reached the
// page, which a request the page made on its own (a timer's) may come before.
inline constexpr guint ReportWaitMs = 1000;

// The page's dialogs each press or answer lets it show.
inline constexpr int DialogsPerPress = 3;

// Whether the program is handling the user's own input now (a key, a click),
// not a change the program made by itself.
bool UserInputNow();

class UserGesture {
public:
    // What a press allows once, each kind apart (a press may print once and
    // open a menu once).
    enum class Request {
        Desktop,     // a new window, or a navigation whose answer may reach the desktop
        NewWindow,   // a new window a page's script opens: Desktop's, from the frame reported
        Print,       // the page's print dialog
        OptionMenu,  // the page's option menu
        Dialog,      // one more of the page's dialogs
        LeavePage,   // the page's question before it is left; spends nothing
    };

    using Clock = gint64 (*)();
    // A frame, then its ancestors of the same origin, nearest first.
    using Frames = std::vector<std::string>;
    explicit UserGesture(Clock clock = g_get_monotonic_time) : clock_(clock) {}

    // The user's own press in the pane, and answer to a page's dialog.
    void Press();
    void Answer();

    // A new page has come: nothing before counts for it.
    void NewPage();

    // The user's last press landed in the first of `frames`.
    void LandedIn(Frames frames) { landedIn_ = std::move(frames); }
    // The first of `frames` asks for `request` next (Print, or NewWindow).
    void Asking(Request request, Frames frames) { AskingFor(request) = std::move(frames); }
    // Runs the main loop until the page's process has said which frame asks
    // for `request` and, after a press on the page, where the press landed,
    // ReportWaitMs at most: the engine's print dialog and a new page run one
    // within the engine's signal too.
    void AwaitReport(Request request);

    // Whether the user's gesture allows `request` now; what it allows is spent.
    bool Allows(Request request);

    // A navigation to `uri` that the user started: its answer may reach the
    // desktop, once.
    void Started(const std::string& uri);
    // Spends the navigation the user started, if it is to `uri`, and says so.
    bool TakeStarted(const char* uri);
    // The navigation to `uri` has ended: its answer is shown, or its
    // top-level load failed. If the user started it, it is spent.
    void Ended(const char* uri) { TakeStarted(uri); }

    // The user right-clicked what has these addresses (null ones left out):
    // each may reach the desktop once, in place of those before.
    void PointedAt(std::initializer_list<const char*> uris);
    // Whether the user pointed at `uri`, and may still choose it.
    bool PointsAt(const char* uri) const;
    // Spends what the user pointed at, if it is `uri`, and says so.
    bool TakePointedAt(const char* uri);

    // An answer at `uri` is a file to save: whether it answers the navigation
    // the user started, which it spends; if so, the engine's download of it
    // is the user's (TakeDownload).
    bool TakeFileAnswer(const char* uri);
    // Whether the engine's download of `uri` is the user's: what the user
    // pointed at, a file answer above, or one the page made as the user's
    // navigation (a blob: or data: link, which has no answer of its own).
    bool TakeDownload(const char* uri);

private:
    Frames& AskingFor(Request request) { return request == Request::Print ? printing_ : opening_; }

    Clock clock_;
    gint64 pressedAt_ = 0;           // the last press, 0 before any on this page
    bool spent_[3] = {};             // for Desktop, Print and OptionMenu, since that press
    bool touched_ = false;           // a press on this page
    Frames landedIn_;                // where the last press landed, once reported
    Frames printing_;                // what asks to print, until it has
    Frames opening_;                 // what opens a window with script, until it has
    int dialogs_ = 0;                // shown since the last press or answer, or the page
    std::string started_;            // the navigation the user started, until spent
    std::string fileAnswer_;         // a file answer of the user's, until the engine downloads it
    std::vector<std::string> pointedAt_;
    gint64 pointedAtUntil_ = 0;
};
