/*
 * Ties one Guard to a web view and connects the view's signals to their handlers, most of which
 * share that guard. The guard is stored on the view under a key, which lets FindGuard reach it
 * from the view alone.
 */
#include "PageGuard.h"

#include "Permissions.h"

namespace {

constexpr char GuardKey[] = "korvane-guard";

} // namespace

Guard* FindGuard(WebKitWebView* view)
{
    return static_cast<Guard*>(g_object_get_data(G_OBJECT(view), GuardKey));
}

void GuardPage(WebKitWebView* view)
{
    auto* guard = new Guard(view);
    // The view owns the guard and deletes it when it goes. Call this once per view: setting the
    // key again would delete the guard the earlier handlers still point to.
    g_object_set_data_full(G_OBJECT(view), GuardKey, guard, [](gpointer data) { delete static_cast<Guard*>(data); });
    // Asks GDK for the press events that the two OnPress connections below depend on.
    gtk_widget_add_events(GTK_WIDGET(view), GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
    // What reaches the desktop.
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnPress), guard);
    g_signal_connect(view, "key-press-event", G_CALLBACK(OnPress), guard);
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), guard);
    g_signal_connect(view, "create", G_CALLBACK(OnCreate), guard);
    g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
    // What the page shows.
    g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), guard);
    g_signal_connect(view, "authenticate", G_CALLBACK(OnAuthenticate), guard);
    g_signal_connect(view, "hierarchy-changed", G_CALLBACK(OnHierarchyChanged), nullptr);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(OnRunFileChooser), guard);
    // What it may not have.
    g_signal_connect(view, "print", G_CALLBACK(OnPrint), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(OnPermissionRequest), nullptr);
    // The user's address.
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), guard);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), guard);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), guard);
}
