#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>

// What reaches the desktop from the pane. Part of the engine module.
//
// The desktop's browser gets an address from the pane only for a user's press
// of a mouse button or a key in the pane, and once per press: a new window the
// page asks for with that press. A file to save is saved by the program
// (Downloads.h) when it answers a navigation started with such a press (within
// ten seconds), or a file the page made with it (a blob: or data: link); an
// address the user loads counts as such a press too. A POST that wants a new
// window loads in the pane itself, with its data; a POST whose answer is a file
// to save, with no press, is refused with a notice in the pane. The context
// menu offers nothing that would save a file or open a window past that check:
// a link's menu opens it in the desktop's browser, and saves its file; an
// image's, a video's and a sound's save it. Only web addresses reach the
// desktop's browser. A link of another kind (mailto:, tel: and the like) goes
// to the desktop's program for it only where the user clicked it (or typed
// it), once, and said yes to the program's own question, which names the
// page's origin and the program; files, script, data and the engine's own
// kinds never go (ShellProgramFor). Without the user, the engine refuses
// such a link, and the pane's notice says so. Where the desktop cannot start
// the program, a bar over the page says so, with the address cut to a
// readable length (ShortAddress), never a modal box.
class HandOff {
public:
    // The user's press in the pane.
    void Press() { pressed_ = true; }

    // Takes the press for one trip to the desktop.
    bool TakePress() { return std::exchange(pressed_, false); }

    // A navigation to `uri` that the user started may hand a file to save to
    // the desktop for a while.
    void Approve(const std::string& uri);

    // Spends the approval, and says whether it still held.
    bool TakeApproval();

    const std::string& ApprovedUri() const { return approvedUri_; }

    // Each of `uris` (null ones left out) may reach the desktop once, for a
    // while, for the user, in place of what was expected before: the answer to
    // the user's navigation, turned into a file to save; or the link, image,
    // video or sound the user right-clicked, to open in the desktop's browser
    // or to save.
    void Expect(std::initializer_list<const char*> uris);

    // Spends the expectation of `uri`, and says whether it held.
    bool TakeExpected(const char* uri);

    // Whether a file to save that the engine started at `uri` answers the
    // user's press: one expected, or one within the approval's time.
    bool TakeDownload(const char* uri);

private:
    bool pressed_ = false;  // a press in the pane that has not yet reached the desktop
    gint64 approvedUntil_ = 0;
    std::string approvedUri_;
    std::vector<std::string> expected_;
    gint64 expectedUntil_ = 0;
};

// What the pane's policy decision left for the user's load: a file to save
// that answered the top-level load, and one that answered a form (which the
// desktop's browser could not send again).
struct PolicyOutcome {
    bool decided = false;      // the decision is made; otherwise the engine's
    bool answeredLoad = false;
    bool fileForForm = false;
};

PolicyOutcome OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                             HandOff& handOff);
GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, HandOff& handOff);
// Takes out of the menu what would save a file or open a window, but for a
// link (`hit`): the desktop's browser opens it, and its file is saved.
void OnContextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit, HandOff& handOff);
