#pragma once

#include <webkit2/webkit2.h>

// Where the keyboard focus goes, around the pane. Part of the engine module.
//
// A page's dialog, its request for a password, or an element it focuses takes
// the keyboard focus only where the user's own input moves it into the page;
// and what the pane draws over the page (a page's dialog, its option menu)
// keeps it until the user's own input moves it back into the page: the focus
// guard. The pane itself may move it for the user, whose address has come.
class FocusGuard {
public:
    explicit FocusGuard(WebKitWebView* view) : view_(view) {}
    ~FocusGuard();
    FocusGuard(const FocusGuard&) = delete;
    FocusGuard& operator=(const FocusGuard&) = delete;

    // Sets the guard up once the view is in a window.
    void OnHierarchyChanged();

    // Gives the page the keyboard focus, past the guard: for the user, whose
    // address has arrived.
    void FocusPageForUser();

    // Gives the engine's password dialog in the view the keyboard focus, in
    // its first field (the user name), past the guard: for the user, whose
    // address it answers.
    void FocusPasswordDialogForUser();

private:
    static void OnSetFocus(GtkWindow* window, GtkWidget* next, FocusGuard* guard);
    static void OnPasswordDialogAllocated(GtkWidget* dialog, GdkRectangle*, FocusGuard* guard);
    template <typename Move>
    void ForUser(Move move);

    WebKitWebView* view_;
    GtkWidget* window_ = nullptr;  // the view's window, once it has one, while it is there
    gulong setFocus_ = 0;          // the guard's handler there
    bool forUser_ = false;         // the focus moves for the user now
};
