#include "PaneView.h"

#include <utility>

#include "ClearSiteData.h"
#include "DesktopHandOff.h"
#include "EngineLimits.h"
#include "FramesMessage.h"
#include "MemoryWatch.h"
#include "PaneParts.h"
#include "ProgressLine.h"
#include "StorageWatch.h"


struct _KorvanePaneView {
    WebKitWebView parent_instance;
    Parts* parts;
};

G_DEFINE_TYPE(KorvanePaneView, korvane_pane_view, WEBKIT_TYPE_WEB_VIEW)

namespace {

Parts& PartsOf(gpointer view)
{
    return *KORVANE_PANE_VIEW(view)->parts;
}

// The engine's own class handlers, which the pane's hand on to.
WebKitWebViewClass* Engine()
{
    return WEBKIT_WEB_VIEW_CLASS(korvane_pane_view_parent_class);
}

GtkWidgetClass* EngineWidget()
{
    return GTK_WIDGET_CLASS(korvane_pane_view_parent_class);
}

// The user's own press in the pane, of a mouse button or a key: what a page
// may do only after one. A press that closes the page's option menu opens no
// other.
void UserPress(Parts& parts)
{
    const bool menuOpen = parts.optionMenu.drawn;
    parts.gesture.Press();
    if (menuOpen) {
        parts.gesture.Allows(UserGesture::Request::OptionMenu);  // spent on closing it
        parts.optionMenu.Close();
    }
}

// A button counts for the desktop first, then for the browser control.
gboolean ButtonPress(GtkWidget* view, GdkEventButton* button)
{
    UserPress(PartsOf(view));
    if (OnBackForwardButton(view, button))
        return TRUE;
    return EngineWidget()->button_press_event && EngineWidget()->button_press_event(view, button);
}

gboolean ButtonRelease(GtkWidget* view, GdkEventButton* button)
{
    OnReleaseBesideMenu(PartsOf(view).optionMenu);
    return EngineWidget()->button_release_event && EngineWidget()->button_release_event(view, button);
}

// A key counts for the desktop first; the one that clears what sites stored
// goes before the page, the browser control's others to what the page leaves:
// the engine hands back the keys that neither the page nor it took, and the
// page reports the history keys it left (PageFirst).
gboolean KeyPress(GtkWidget* view, GdkEventKey* key)
{
    Parts& parts = PartsOf(view);
    UserPress(parts);
    if (OnClearSiteDataKey(WEBKIT_WEB_VIEW(view), key, parts.clearing))
        return TRUE;
    if (EngineWidget()->key_press_event && EngineWidget()->key_press_event(view, key)) {
        parts.pageFirst.OnKey(key);
        return TRUE;
    }
    return OnKeyPressAfterPage(view, key);
}

// The wheel goes to the page; the page reports a turn with Ctrl that it left.
gboolean Scroll(GtkWidget* view, GdkEventScroll* scroll)
{
    if (!EngineWidget()->scroll_event || !EngineWidget()->scroll_event(view, scroll))
        return FALSE;
    PartsOf(view).pageFirst.OnScroll(scroll);
    return TRUE;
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

void HierarchyChanged(GtkWidget* view, GtkWidget* previous)
{
    PartsOf(view).focus.OnHierarchyChanged();
    if (EngineWidget()->hierarchy_changed)
        EngineWidget()->hierarchy_changed(view, previous);
}

void Notify(GObject* view, GParamSpec* property)
{
    if (g_str_equal(property->name, "estimated-load-progress")) {
        PartsOf(view).loadWatch.OnProgress();
        OnEstimatedProgress(WEBKIT_WEB_VIEW(view));
    }
    if (G_OBJECT_CLASS(korvane_pane_view_parent_class)->notify)
        G_OBJECT_CLASS(korvane_pane_view_parent_class)->notify(view, property);
}

// First, where the navigation may need a new process, whether its sandbox can
// start: if not, the navigation goes nowhere. Then what reaches the desktop; a
// file to save answers the user's address.
gboolean DecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    Parts& parts = PartsOf(view);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        parts.sandbox.NewProcessFor(webkit_uri_request_get_uri(webkit_navigation_action_get_request(
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision))))) &&
        !parts.sandbox.Starts()) {
        webkit_policy_decision_ignore(decision);
        parts.Refused(false);
        return TRUE;
    }
    const PolicyOutcome outcome = OnDecidePolicy(view, decision, type, parts.gesture, parts.openElsewhere);
    if (outcome.answeredLoad)
        parts.load.Answered();
    if (outcome.fileForForm)
        parts.load.ShowNotice({Messages::FileForForm});
    if (outcome.refusedFile)
        parts.downloads.SayRefused(webkit_uri_response_get_uri(outcome.refusedFile), outcome.refusedFile);
    return outcome.decided || (Engine()->decide_policy && Engine()->decide_policy(view, decision, type));
}

GtkWidget* Create(WebKitWebView* view, WebKitNavigationAction* action)
{
    return OnCreate(view, action, PartsOf(view).gesture);
}

gboolean ContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit)
{
    OnContextMenu(menu, hit, PartsOf(view).gesture);
    return Engine()->context_menu && Engine()->context_menu(view, menu, event, hit);
}

// What the page shows.
gboolean ScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog)
{
    Parts& parts = PartsOf(view);
    return OnScriptDialog(view, dialog, parts.dialogs, parts.gesture, parts.load.OnItsWay()) ||
           (Engine()->script_dialog && Engine()->script_dialog(view, dialog));
}

gboolean Authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request)
{
    Parts& parts = PartsOf(view);
    OnAuthenticate(request, parts.dialogs);
    const bool forUser = parts.load.OnAuthenticate(request);
    const gboolean shown = Engine()->authenticate && Engine()->authenticate(view, request);  // the engine's dialog, in the pane
    if (forUser)
        parts.focus.FocusPasswordDialogForUser();
    return shown;
}

gboolean RunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request)
{
    return OnRunFileChooser(view, request, PartsOf(view).chooser) ||
           (Engine()->run_file_chooser && Engine()->run_file_chooser(view, request));
}

gboolean ShowOptionMenu(WebKitWebView* view, WebKitOptionMenu* menu, GdkEvent* event, GdkRectangle* element)
{
    Parts& parts = PartsOf(view);
    return OnShowOptionMenu(view, menu, element, parts.optionMenu, parts.gesture, parts.load.OnItsWay()) ||
           (Engine()->show_option_menu && Engine()->show_option_menu(view, menu, event, element));
}

// How long a print request waits for the page's process to say which frame
// asks (FramesMessage.h): its message is sent before the request, but handed
// on after it for a frame that the page's script has just made, and now and
// then for others; it comes within a tenth of a millisecond (measured in the
// window tests' print cases).
constexpr guint PrintReportLimitMs = 1000;

// Runs the main loop until `done`, for `limitMs` at most: a loop within the
// engine's signal, as its print dialog runs one.
template <typename Done>
void RunLoopUntil(Done done, guint limitMs)
{
    bool late = false;
    const guint timer = g_timeout_add(limitMs, [](gpointer late) {
        *static_cast<bool*>(late) = true;
        return G_SOURCE_REMOVE;
    }, &late);
    while (!done() && !late)
        g_main_context_iteration(nullptr, TRUE);
    if (!late)
        g_source_remove(timer);
}

// The page's process says where the user's press landed, and which frame asks
// to print (FramesMessage.h).
gboolean UserMessageReceived(WebKitWebView* view, WebKitUserMessage* message)
{
    const char* name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING_ARRAY))
        return Engine()->user_message_received && Engine()->user_message_received(view, message);
    UserGesture::Frames frames;
    g_autofree const gchar** ids = g_variant_get_strv(parameters, nullptr);
    for (const gchar** id = ids; *id; ++id)
        frames.emplace_back(*id);
    if (g_str_equal(name, FramesMessage::Pressed))
        PartsOf(view).gesture.LandedIn(std::move(frames));
    else if (g_str_equal(name, FramesMessage::Printing))
        PartsOf(view).gesture.Printing(std::move(frames));
    else
        return Engine()->user_message_received && Engine()->user_message_received(view, message);
    return TRUE;
}

// What it may not have, or only on the user's press.
gboolean Print(WebKitWebView* view, WebKitPrintOperation* operation)
{
    // The engine's dialog, run here as the engine would run it once the
    // signal is done; one at a time. The press is spent either way. The page's
    // process says which frame asks right before it asks, but its word may be
    // handed on after the request: it is waited for, a moment at most.
    Parts& parts = PartsOf(view);
    RunLoopUntil([&parts] { return parts.gesture.PrintingReported(); }, PrintReportLimitMs);
    if (parts.gesture.Allows(UserGesture::Request::Print) && !parts.printing.Running())
        parts.printing.RunDialog(operation, GTK_WIDGET(view));
    return TRUE;
}

gboolean PermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request)
{
    return OnPermissionRequest(request) || (Engine()->permission_request && Engine()->permission_request(view, request));
}

// The top-level load: first the user's address, which decides what the pane
// shows next and where the keyboard goes; then the wait for the server's
// answer, which reads it; then the sign of loading.
void LoadChanged(WebKitWebView* view, WebKitLoadEvent event)
{
    Parts& parts = PartsOf(view);
    if (event == WEBKIT_LOAD_COMMITTED)
        parts.sandbox.OnCommitted(webkit_web_view_get_uri(view));
    if (parts.load.OnLoadChanged(event))
        parts.focus.FocusPageForUser();
    parts.loadWatch.OnLoadChanged(event);
    OnProgressLoadChanged(view, event);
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
    return parts.loadWatch.OnLoadFailed(uri, error) ||
           (Engine()->load_failed && Engine()->load_failed(view, event, uri, error));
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

// What the user's load does next needs a new process: only where its sandbox
// starts. Where the program ended the process past a limit, the notice says which.
void WebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason)
{
    Parts& parts = PartsOf(view);
    std::optional<Message> endedFor = std::exchange(parts.endedFor, std::nullopt);
    if (!endedFor && (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ||
                      (reason == WEBKIT_WEB_PROCESS_CRASHED && TakeWebProcessEndedPastLimit())))
        endedFor = Messages::PastMemoryLimit(PageMemoryLimitMiB);
    const std::string arriving = parts.loadWatch.Arriving();
    parts.loadWatch.Stop();
    OnProgressProcessEnded(view);
    parts.sandbox.OnProcessEnded();
    if (parts.sandbox.Starts())
        parts.load.OnWebProcessTerminated(reason, arriving, endedFor ? &*endedFor : nullptr);
    else
        parts.Refused(true);
    if (Engine()->web_process_terminated)
        Engine()->web_process_terminated(view, reason);
}

// Once the view has its parts of the engine's: its user content.
void Constructed(GObject* view)
{
    G_OBJECT_CLASS(korvane_pane_view_parent_class)->constructed(view);
    AddPaneScript(WEBKIT_WEB_VIEW(view), ForeignFrameReport, ForeignFrame);
    AddPaneScript(WEBKIT_WEB_VIEW(view), LeftAloneReport, LeftAlone);
}

void Finalize(GObject* view)
{
    views = g_list_remove(views, view);
    delete KORVANE_PANE_VIEW(view)->parts;
    G_OBJECT_CLASS(korvane_pane_view_parent_class)->finalize(view);
}

} // namespace

static void korvane_pane_view_class_init(KorvanePaneViewClass* type)
{
    GObjectClass* object = G_OBJECT_CLASS(type);
    object->constructed = Constructed;
    object->finalize = Finalize;
    object->notify = Notify;
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(type);
    widget->button_press_event = ButtonPress;
    widget->button_release_event = ButtonRelease;
    widget->key_press_event = KeyPress;
    widget->scroll_event = Scroll;
    widget->hierarchy_changed = HierarchyChanged;
    WebKitWebViewClass* view = WEBKIT_WEB_VIEW_CLASS(type);
    view->decide_policy = DecidePolicy;
    view->create = Create;
    view->context_menu = ContextMenu;
    view->script_dialog = ScriptDialog;
    view->authenticate = Authenticate;
    view->run_file_chooser = RunFileChooser;
    view->show_option_menu = ShowOptionMenu;
    view->print = Print;
    view->permission_request = PermissionRequest;
    view->load_changed = LoadChanged;
    view->load_failed = LoadFailed;
    view->web_process_terminated = WebProcessTerminated;
    view->user_message_received = UserMessageReceived;
    WhenPastShare(PastShare);
}

static void korvane_pane_view_init(KorvanePaneView* view)
{
    view->parts = new Parts(WEBKIT_WEB_VIEW(view));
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
    view->parts->load.LoadForUser(uri);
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
