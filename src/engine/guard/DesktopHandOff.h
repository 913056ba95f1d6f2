#pragma once

#include <webkit2/webkit2.h>

#include "PaneQuestion.h"
#include "UserGesture.h"

// What reaches the desktop from the pane, as the user's gesture allows it
// (UserGesture.h). Part of the engine module.
//
// The desktop's browser gets an address from the pane only for a user's press
// of a mouse button or a key in the pane, and once per press: a new window the
// page asks for with that press (one its script opens, only from the frame the
// press landed in or one of that frame's origin, UserGesture.h). A file to save is saved by the program
// (Downloads.h) when it answers a navigation started with such a press, however
// slow its server, or a file the page made with it (a blob: or data: link); an
// address the user loads counts as such a press too. A file that answers
// nothing of the user's is not saved, and the download bar says so. A POST that wants a new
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
// What the pane's policy decision left for the user's load: a file to save
// that answered the top-level load, and one that answered a form (which the
// desktop's browser could not send again).
// A file to save that answered nothing of the user's, and was refused, is for
// the download bar to name.
struct PolicyOutcome {
    bool decided = false;      // the decision is made; otherwise the engine's
    bool answeredLoad = false;
    bool fileForForm = false;
    WebKitURIResponse* refusedFile = nullptr;  // the decision's own
    bool useAfterCookies = false;  // to use once its request's cookies are within their cap (CookieCap.h)
};

// `question`: the one the pane asks before a link goes to another program.
PolicyOutcome OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                             UserGesture& gesture, PaneQuestion& question);
GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, UserGesture& gesture);
// Takes out of the menu what would save a file or open a window, but for a
// link (`hit`): the desktop's browser opens it, and its file is saved.
void OnContextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit, UserGesture& gesture);
