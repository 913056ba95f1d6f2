#include "PaneView.h"

#include <utility>

#include "CookieCap.h"
#include "DesktopHandOff.h"
#include "EngineLimits.h"
#include "LaunchFailures.h"
#include "MemoryWatch.h"
#include "PaneHandlers.h"
#include "PaneParts.h"
#include "StorageWatch.h"


G_DEFINE_TYPE(KorvanePaneView, korvane_pane_view, WEBKIT_TYPE_WEB_VIEW)

namespace {

// What the page shows over the pane goes: its dialogs, its file chooser, its
// option menu, its print dialog. For a new page, nothing the user did on the
// page before counts.
void ClosePageShows(Parts& parts, bool newPage)
{
    if (newPage) {
        parts.dialogs.NewPage();
        parts.gesture.NewPage();
    } else {
        parts.dialogs.CloseAll();
    }
    parts.chooser.Cancel();
    parts.optionMenu.Close();
    parts.printing.Close();
}

// The user's address has been asked of the engine, by the user or again by
// the pane (UserLoad.h): it is a navigation the user started, which may turn
// out to be a file to save; what the page showed goes; the sign of loading.
void UserAddressAsked(WebKitWebView* view, const std::string& uri)
{
    Parts& parts = PartsOf(view);
    parts.gesture.Started(uri);
    ClosePageShows(parts, false);
    parts.progress.Show();
}

// The page's reports from the pane's own scripts.
void ForeignFrame(WebKitWebView* view, WebKitJavascriptResult*)
{
    PartsOf(view).dialogs.framed = true;
}

void LeftAlone(WebKitWebView* view, WebKitJavascriptResult* report)
{
    g_autofree gchar* what = jsc_value_to_string(webkit_javascript_result_get_js_value(report));
    PartsOf(view).pageFirst.OnLeftAlone(view, what);
}

void Notify(GObject* view, GParamSpec* property)
{
    if (g_str_equal(property->name, "estimated-load-progress")) {
        PartsOf(view).loadWatch.OnProgress();
        PartsOf(view).progress.OnEstimatedProgress();
    }
    if (G_OBJECT_CLASS(Engine())->notify)
        G_OBJECT_CLASS(Engine())->notify(view, property);
}

// The address a navigation goes to; empty for a decision of another kind. A
// copy: the engine's own is made anew, and the last one freed, each time it
// is asked for.
std::string NavigationTo(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return {};
    return webkit_uri_request_get_uri(webkit_navigation_action_get_request(
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision))));
}

// First, where the navigation may need a new process, whether its sandbox can
// start: if not, the navigation goes nowhere. Then what reaches the desktop; a
// file to save answers the user's address. A navigation that goes on goes
// once the cookies its request carries are within their cap.
gboolean DecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    Parts& parts = PartsOf(view);
    const std::string to = NavigationTo(decision, type);
    if (!to.empty() && parts.sandbox.NewProcessFor(to.c_str()) && !parts.sandbox.Starts()) {
        // The navigation goes nowhere, and so does what the page shows over the pane.
        webkit_policy_decision_ignore(decision);
        parts.loadWatch.Stop();
        ClosePageShows(parts, false);
        parts.load.Answered();
        return TRUE;
    }
    const PolicyOutcome outcome = OnDecidePolicy(view, decision, type, parts.gesture, parts.openElsewhere);
    if (outcome.answeredLoad)
        parts.load.Answered();
    if (outcome.fileForForm)
        parts.load.ShowNotice({Messages::FileForForm});
    if (outcome.refusedFile)
        parts.downloads.SayRefused(webkit_uri_response_get_uri(outcome.refusedFile), outcome.refusedFile);
    if (outcome.useAfterCookies) {
        WhenCookiesCapped(to.c_str(), [decision = WEBKIT_POLICY_DECISION(g_object_ref(decision))] {
            webkit_policy_decision_use(decision);
            g_object_unref(decision);
        });
    }
    return outcome.decided || outcome.useAfterCookies ||
           (Engine()->decide_policy && Engine()->decide_policy(view, decision, type));
}

// A new window: one the page's script opens reports its frame right before
// it asks (FramesMessage.h), but its word may be handed on after the request:
// it is waited for, a moment at most. What the user pointed at in the context
// menu opens no script's window.
GtkWidget* Create(WebKitWebView* view, WebKitNavigationAction* action)
{
    UserGesture& gesture = PartsOf(view).gesture;
    if (!gesture.PointsAt(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))))
        gesture.AwaitReport(UserGesture::Request::NewWindow);
    return OnCreate(view, action, gesture);
}

gboolean ContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit)
{
    OnContextMenu(menu, hit, PartsOf(view).gesture);
    return Engine()->context_menu && Engine()->context_menu(view, menu, event, hit);
}

// The top-level load: first the user's address, which decides what the pane
// shows next and where the keyboard goes; at a commit, what the old page
// showed goes, and what the user started is spent, on this page or on
// nothing; then the wait for the server's answer, for the user's address
// while it is on its way; then the sign of loading.
void LoadChanged(WebKitWebView* view, WebKitLoadEvent event)
{
    Parts& parts = PartsOf(view);
    if (event == WEBKIT_LOAD_COMMITTED)
        parts.sandbox.OnCommitted(webkit_web_view_get_uri(view));
    if (parts.load.OnLoadChanged(event))
        parts.focus.FocusPageForUser();
    if (event == WEBKIT_LOAD_COMMITTED)
        ClosePageShows(parts, true);
    parts.loadWatch.OnLoadChanged(event, parts.load.OnItsWay() ? parts.load.Address() : std::string());
    parts.progress.OnLoadChanged(event);
    if (Engine()->load_changed)
        Engine()->load_changed(view, event);
}

// A failed load is the user's address answered, unless it was only cut off or
// is loaded again; the pane's notice says why, in place of the engine's page.
gboolean LoadFailed(WebKitWebView* view, WebKitLoadEvent event, const gchar* uri, GError* error)
{
    Parts& parts = PartsOf(view);
    parts.gesture.Ended(uri);
    if (parts.load.OnLoadFailed(uri, error)) {
        parts.loadWatch.Stop();
        return TRUE;
    }
    if (const std::optional<Notice> notice = parts.loadWatch.OnLoadFailed(uri, error)) {
        parts.load.ShowNotice(*notice, {}, uri);
        return TRUE;
    }
    return Engine()->load_failed && Engine()->load_failed(view, event, uri, error);
}

// The views there are: the site of the page shown in one has stored past a
// share (StorageWatch.h). A plain list, which the module's static
// destructors leave alone: the last view may go after them, as the program ends.
GList* views = nullptr;

void PastShare(unsigned shareMiB, bool allSites)
{
    for (GList* each = views; each; each = each->next) {
        auto* view = static_cast<KorvanePaneView*>(each->data);
        PartsOf(view).endedFor = Messages::PastStorageShare(shareMiB, allSites);
        webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
    }
}

// A new page process ended as it started (LaunchFailures.h): the pane says
// so, and ends the page's process, which drops a launch not yet finished.
void EndedAsItStarted(const std::string& cause)
{
    for (GList* each = views; each; each = each->next) {
        auto* view = static_cast<KorvanePaneView*>(each->data);
        PartsOf(view).sandbox.OnEndedAsItStarted(cause);
        webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
    }
}

// What the page showed goes with its process. What the user's load does next
// needs a new process: only where its sandbox starts (SandboxWatch.h), and
// not while the pane says that none can; else the user's address has its
// answer. Where the program ended the process past a limit, the notice says
// which.
void WebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason)
{
    Parts& parts = PartsOf(view);
    std::optional<Message> endedFor = std::exchange(parts.endedFor, std::nullopt);
    if (!endedFor && (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ||
                      (reason == WEBKIT_WEB_PROCESS_CRASHED && TakeWebProcessEndedPastLimit())))
        endedFor = Messages::PastMemoryLimit(PageMemoryLimitMiB);
    const std::string arriving = parts.loadWatch.Arriving();
    parts.progress.OnProcessEnded();
    parts.sandbox.OnProcessEnded();
    parts.loadWatch.Stop();
    ClosePageShows(parts, true);
    if (!parts.sandbox.Refused() && parts.sandbox.Starts())
        parts.load.OnWebProcessTerminated(reason, arriving, endedFor ? &*endedFor : nullptr);
    else
        parts.load.Answered();
    if (Engine()->web_process_terminated)
        Engine()->web_process_terminated(view, reason);
}

// Once the view has its parts of the engine's: its user content.
void Constructed(GObject* view)
{
    G_OBJECT_CLASS(Engine())->constructed(view);
    AddPaneScript(WEBKIT_WEB_VIEW(view), ForeignFrameReport, ForeignFrame);
    AddPaneScript(WEBKIT_WEB_VIEW(view), LeftAloneReport, LeftAlone);
}

void Finalize(GObject* view)
{
    views = g_list_remove(views, view);
    delete KORVANE_PANE_VIEW(view)->parts;
    G_OBJECT_CLASS(Engine())->finalize(view);
}

} // namespace

static void korvane_pane_view_class_init(KorvanePaneViewClass* type)
{
    GObjectClass* object = G_OBJECT_CLASS(type);
    object->constructed = Constructed;
    object->finalize = Finalize;
    object->notify = Notify;
    WebKitWebViewClass* view = WEBKIT_WEB_VIEW_CLASS(type);
    InstallInputHandlers(GTK_WIDGET_CLASS(type), view);
    InstallShowHandlers(view);
    view->decide_policy = DecidePolicy;
    view->create = Create;
    view->context_menu = ContextMenu;
    view->load_changed = LoadChanged;
    view->load_failed = LoadFailed;
    view->web_process_terminated = WebProcessTerminated;
    WhenPastShare(PastShare);
    WhenEndedAsItStarted(EndedAsItStarted);
}

static void korvane_pane_view_init(KorvanePaneView* view)
{
    view->parts = new Parts(WEBKIT_WEB_VIEW(view), UserAddressAsked);
    views = g_list_prepend(views, view);
    gtk_widget_add_events(GTK_WIDGET(view), GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK | GDK_SCROLL_MASK);
}

void LoadForUser(KorvanePaneView* view, const char* uri)
{
    // Without a process, the engine starts one for it at once, before its
    // navigation is decided (which asks for another site's).
    SandboxWatch& sandbox = view->parts->sandbox;
    if ((sandbox.Refused() || !sandbox.ProcessUp()) && !sandbox.Starts())
        return;
    view->parts->load.LoadForUser(uri, UserInputNow());
}

void SaveDownload(KorvanePaneView* view, WebKitDownload* download)
{
    Parts& parts = *view->parts;
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (parts.gesture.TakeDownload(uri)) {
        parts.downloads.Save(download);
    } else {
        webkit_download_cancel(download);
        parts.downloads.SayRefused(uri, webkit_download_get_response(download));  // none yet, for a page's own file
    }
}
