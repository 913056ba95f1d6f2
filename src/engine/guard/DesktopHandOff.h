#pragma once

#include <string>
#include <utility>

#include <webkit2/webkit2.h>

struct Guard;

// What reaches the desktop from the pane. Part of the engine module.
//
// The desktop's browser gets an address from the pane only for a user's press
// of a mouse button or a key in the pane, and once per press: a new window the
// page asks for with that press, or a file to save that answers a navigation
// started with it (within ten seconds). An address the user loads counts as
// such a press too. A POST that wants a new window loads in the pane itself,
// with its data; a POST whose answer is a file to save is refused with a notice
// in the pane. The context menu offers nothing that would save a file or open a
// window past that check. Only web addresses ever reach the desktop.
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

private:
    bool pressed_ = false;  // a press in the pane that has not yet reached the desktop
    gint64 approvedUntil_ = 0;
    std::string approvedUri_;
};

// Hands `uri` to the desktop's browser when it answers a navigation the user
// started in `view` and no earlier file took that press; for downloads.
void HandDownloadToDesktop(WebKitWebView* view, const char* uri);

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        Guard* guard);
GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, Guard* guard);
gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                       gpointer);
