#include "PageGuard.h"

#include "PaneKeys.h"
#include "Permissions.h"
#include "ProgressLine.h"

namespace {

constexpr char GuardKey[] = "korvane-guard";

// The user's own press in the pane, of a mouse button or a key: what a page
// may do only after one.
gboolean OnUserPress(GtkWidget*, GdkEvent*, Guard* guard)
{
    guard->handOff.Press();
    guard->dialogs.Press();
    guard->optionMenu.Press();
    return FALSE;
}

} // namespace

void Guard::ClosePageShows(bool newPage)
{
    if (newPage)
        dialogs.NewPage();
    else
        dialogs.CloseAll();
    chooser.Cancel();
    optionMenu.Close();
}

Guard* FindGuard(WebKitWebView* view)
{
    return static_cast<Guard*>(g_object_get_data(G_OBJECT(view), GuardKey));
}

GtkOverlay* PaneOverlay(WebKitWebView* view)
{
    GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view));
    return GTK_IS_OVERLAY(parent) ? GTK_OVERLAY(parent) : nullptr;
}

void GuardPage(WebKitWebView* view)
{
    auto* guard = new Guard(view);
    g_object_set_data_full(G_OBJECT(view), GuardKey, guard, [](gpointer data) { delete static_cast<Guard*>(data); });
    gtk_widget_add_events(GTK_WIDGET(view), GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK | GDK_SCROLL_MASK);
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnUserPress), guard);
    g_signal_connect(view, "key-press-event", G_CALLBACK(OnUserPress), guard);
    // What reaches the desktop.
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), guard);
    g_signal_connect(view, "create", G_CALLBACK(OnCreate), guard);
    g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
    // What the page shows.
    g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), guard);
    g_signal_connect(view, "authenticate", G_CALLBACK(OnAuthenticate), guard);
    g_signal_connect(view, "hierarchy-changed", G_CALLBACK(OnHierarchyChanged), nullptr);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(OnRunFileChooser), guard);
    g_signal_connect(view, "show-option-menu", G_CALLBACK(OnShowOptionMenu), guard);
    g_signal_connect(view, "button-release-event", G_CALLBACK(OnReleaseBesideMenu), guard);
    // What it may not have.
    g_signal_connect(view, "print", G_CALLBACK(OnPrint), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(OnPermissionRequest), nullptr);
    // The user's address.
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), guard);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), guard);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), guard);
    // A load that fails, or gets no answer.
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadWatchLoadChanged), guard);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailedNotice), guard);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnLoadWatchProcessEnded), guard);
    // The sign of loading.
    g_signal_connect(view, "load-changed", G_CALLBACK(OnProgressLoadChanged), nullptr);
    g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(OnEstimatedProgress), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnProgressProcessEnded), nullptr);
    // The browser control's keys and buttons: keys once the page has left them
    // (history keys before it), buttons after the press has counted for the desktop.
    g_signal_connect(view, "key-press-event", G_CALLBACK(OnHistoryKey), nullptr);
    g_signal_connect_after(view, "key-press-event", G_CALLBACK(OnKeyPressAfterPage), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnBackForwardButton), nullptr);
    g_signal_connect(view, "scroll-event", G_CALLBACK(OnZoomScroll), nullptr);
}
