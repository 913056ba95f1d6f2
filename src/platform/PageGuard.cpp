#include "PageGuard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Address.h"
#include "EngineLimits.h"
#include "Shell.h"

namespace {

// How long a navigation the user started may still hand a file to save to the
// desktop: a slow server answers a download link after the click.
constexpr gint64 PressLifetime = 10 * G_USEC_PER_SEC;
// Dialogs that open less than this apart count as in a row.
constexpr gint64 DialogGap = 3 * G_USEC_PER_SEC;
constexpr int DialogsInARow = 3;
// While the user's address is on its way, the web process is asked this often
// whether it still answers; one that has not answered by the next time is ended.
constexpr guint PingIntervalMs = 600;
// A process that has never answered may still be starting, which on a busy
// machine takes seconds: it gets this long for its first answer.
constexpr gint64 LaunchLimit = 8 * G_USEC_PER_SEC;
// An address waiting in line loads when the one before it has arrived, or
// after this long without an answer.
constexpr guint TurnLimitMs = 3000;

// What the pane says instead of a page, in the window's language and in English.
std::string Notice(const char* chinese, const char* english)
{
    return std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>-</title></head>"
                       "<body style=\"font: 14px sans-serif; margin: 2em\"><p>") +
           chinese + "</p><p>" + english + "</p></body></html>";
}

const std::string StoppedNotice = Notice("网页未响应，已将其关闭。", "The page stopped responding and was closed.");
const std::string CrashNotice = Notice("网页已停止运行。请输入网址并点击“进入”重新打开。",
                                       "The page stopped working. Enter an address and press 进入 to load it again.");
const std::string RefusedNotice =
    Notice("无法打开此网址：浏览器不使用它的端口。", "Not allowed to use restricted network port.");
const std::string PostSaveNotice =
    Notice("此网页提交表单后要求保存文件，本程序不保存这类文件。",
           "The page answered a form with a file to save; files sent in answer to a form are not saved.");

// Adds the processes under `pid` to `found`, from the kernel's list of each of
// its threads' children: the program's own tree, with the engine's sandbox
// between the program and its page processes, and nothing else on the machine.
void AddDescendants(const std::string& pid, std::vector<std::string>& found)
{
    const std::string tasks = "/proc/" + pid + "/task";
    GDir* threads = g_dir_open(tasks.c_str(), 0, nullptr);
    if (!threads)
        return;
    while (const char* thread = g_dir_read_name(threads)) {
        gchar* children = nullptr;
        if (g_file_get_contents((tasks + "/" + thread + "/children").c_str(), &children, nullptr, nullptr)) {
            gchar** ids = g_strsplit(g_strstrip(children), " ", -1);
            for (gchar** id = ids; *id; ++id) {
                if (!**id)
                    continue;
                found.emplace_back(*id);
                AddDescendants(*id, found);
            }
            g_strfreev(ids);
        }
        g_free(children);
    }
    g_dir_close(threads);
}

// The resident memory of the heaviest of this program's web content
// processes. The pane's process is among them, the engine gives no other way
// to find it, and others may still be ending: a sum would count them too.
long HeaviestWebProcessMiB()
{
    std::vector<std::string> processes;
    AddDescendants(std::to_string(getpid()), processes);
    long heaviest = 0;
    for (const std::string& pid : processes) {
        gchar* command = nullptr;
        gchar* statm = nullptr;
        long size = 0, resident = 0;
        if (g_file_get_contents(("/proc/" + pid + "/comm").c_str(), &command, nullptr, nullptr) &&
            g_str_equal(g_strchomp(command), "WebKitWebProces") &&
            g_file_get_contents(("/proc/" + pid + "/statm").c_str(), &statm, nullptr, nullptr) &&
            sscanf(statm, "%ld %ld", &size, &resident) == 2)
            heaviest = std::max(heaviest, resident);
        g_free(statm);
        g_free(command);
    }
    return heaviest * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// The site an address belongs to, as the engine divides pages among processes:
// its scheme and registrable domain (the host itself for an address by number
// or a name with no public suffix).
std::string SiteOf(const char* uri)
{
    GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    if (!parsed)
        return {};
    const char* host = g_uri_get_host(parsed);
    const char* domain = host ? soup_tld_get_base_domain(host, nullptr) : nullptr;
    std::string site = std::string(g_uri_get_scheme(parsed)) + "://" + (domain ? domain : host ? host : "");
    g_uri_unref(parsed);
    return site;
}

// What the pane knows about its page beyond what the engine keeps.
struct Guard {
    explicit Guard(WebKitWebView* pane) : view(pane) {}

    WebKitWebView* view;
    bool pressed = false;       // a press in the pane that has not yet reached the desktop
    gint64 approvedUntil = 0;   // a navigation started by a press may hand a file to save on until then
    std::string approvedUri;    // the address that navigation asked for
    int dialogsInARow = 0;
    gint64 lastDialog = 0;
    bool dialogsMuted = false;  // for the rest of this page
    GtkWidget* chooser = nullptr;
    std::vector<WebKitAuthenticationRequest*> asking;  // for a password, in the engine's dialog
    std::string leavingFor;     // the user's address, until it commits or fails
    std::string afterNotice;    // the user's address, to load once the notice is up
    bool retried = false;       // that address was loaded again after its process was ended
    bool replacing = false;     // the process is being ended to load leavingFor in a new one
    bool notice = false;        // the pane's own notice is on its way
    guint pingTimer = 0;
    GCancellable* ping = nullptr;  // the question in flight, null once answered
    gint64 watchedSince = 0;       // when the user's address was loaded
    bool answering = false;        // the web process has answered a question
    bool started = false;          // the user's first addresses have all arrived
    std::deque<std::string> line;  // the user's addresses waiting for the one before them
    guint turn = 0;                // the source that loads the first of them

    ~Guard()
    {
        CancelAsking();
        StopWatching();
        if (turn)
            g_source_remove(turn);
        if (chooser)
            gtk_widget_destroy(chooser);
    }

    // Takes the press for one trip to the desktop.
    bool TakePress() { return std::exchange(pressed, false); }

    bool TakeApproval()
    {
        const bool approved = g_get_monotonic_time() < approvedUntil;
        approvedUntil = 0;
        approvedUri.clear();
        return approved;
    }

    // Closes the page's dialog that the engine shows inside the pane, as its
    // close button would: the engine answers the page when its drawing of the
    // dialog goes.
    void CloseDialog()
    {
        GList* drawn = nullptr;  // gathered first: destroying a child changes the view's list of them
        gtk_container_forall(GTK_CONTAINER(view), [](GtkWidget* child, gpointer list) {
            if (g_str_equal(G_OBJECT_TYPE_NAME(child), "WebKitScriptDialogImpl"))
                *static_cast<GList**>(list) = g_list_prepend(*static_cast<GList**>(list), child);
        }, &drawn);
        g_list_free_full(drawn, [](gpointer child) { gtk_widget_destroy(GTK_WIDGET(child)); });
    }

    void CloseChooser()
    {
        if (chooser)
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    }

    // Cancels the page's requests for a password; the engine's dialogs go with them.
    void CancelAsking()
    {
        for (WebKitAuthenticationRequest* request : std::exchange(asking, {})) {
            webkit_authentication_request_cancel(request);
            g_object_unref(request);
        }
    }

    void StopWatching()
    {
        if (pingTimer)
            g_source_remove(std::exchange(pingTimer, 0));
        if (ping) {
            g_cancellable_cancel(ping);
            g_object_unref(std::exchange(ping, nullptr));
        }
    }

    // The page changed: what belonged to the old one goes with it.
    void NewPage()
    {
        CloseDialog();
        CloseChooser();
        CancelAsking();
        dialogsInARow = 0;
        dialogsMuted = false;
    }
};

constexpr char GuardKey[] = "korvane-guard";

Guard& GuardOf(WebKitWebView* view)
{
    return *static_cast<Guard*>(g_object_get_data(G_OBJECT(view), GuardKey));
}

void ShowNotice(WebKitWebView* view, const std::string& notice)
{
    GuardOf(view).notice = true;
    webkit_web_view_load_alternate_html(view, notice.c_str(), "about:blank", nullptr);
}

// Only web addresses reach the desktop: a page cannot make it open a local file
// or run a program through another scheme's handler.
void OpenOnDesktop(const char* uri)
{
    if (uri && IsWebAddress(uri))
        ShellOpen(uri);
}

bool IsPost(WebKitURIRequest* request)
{
    const char* method = webkit_uri_request_get_http_method(request);
    return method && g_ascii_strcasecmp(method, "POST") == 0;
}

gboolean Pressed(GtkWidget*, GdkEvent*, Guard* guard)
{
    guard->pressed = true;
    return FALSE;
}

// --- the user's address wins ---

void Ping(Guard* guard);

void Pinged(GObject* view, GAsyncResult* result, gpointer data)
{
    auto* question = static_cast<GCancellable*>(data);
    if (WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
        g_object_unref(reply);
    // Answered, with a reply or an error: the process is alive. A question
    // withdrawn meanwhile says nothing; the view outlives its questions.
    auto* guard = static_cast<Guard*>(g_object_get_data(view, GuardKey));
    if (guard && !g_cancellable_is_cancelled(question) && guard->ping == question) {
        g_clear_object(&guard->ping);
        guard->answering = true;
    }
    g_object_unref(question);
}

gboolean CheckAnswered(gpointer data)
{
    Guard* guard = static_cast<Guard*>(data);
    if (!guard->ping) {
        Ping(guard);
        return G_SOURCE_CONTINUE;
    }
    if (!guard->answering && g_get_monotonic_time() - guard->watchedSince < LaunchLimit)
        return G_SOURCE_CONTINUE;  // still starting, as far as anyone can tell
    // No answer since the last question: end the process; ProcessTerminated
    // loads the user's address in a new one.
    guard->pingTimer = 0;
    guard->StopWatching();
    webkit_web_view_terminate_web_process(guard->view);
    return G_SOURCE_REMOVE;
}

// Sends the page's process a message that nothing there handles. The engine
// answers it as unhandled once the process has dealt with the messages before
// it, the user's load among them. No script runs for it, in the page's process
// or in this one.
void Ping(Guard* guard)
{
    guard->ping = g_cancellable_new();
    webkit_web_view_send_message_to_page(guard->view, webkit_user_message_new("korvane-ping", nullptr), guard->ping,
                                         Pinged, g_object_ref(guard->ping));
}

// Loads the user's address and watches that the process answers until it arrives.
void LoadAndWatch(Guard& guard, const char* uri)
{
    webkit_web_view_load_uri(guard.view, uri);
    guard.StopWatching();
    guard.watchedSince = g_get_monotonic_time();
    Ping(&guard);
    guard.pingTimer = g_timeout_add(PingIntervalMs, CheckAnswered, &guard);
}

// Loads `uri` for the user (see LoadForUser).
void Load(Guard& guard, const char* uri)
{
    guard.afterNotice.clear();
    guard.retried = false;
    guard.leavingFor = uri;
    // The user's own address may turn out to be a file to save: that goes to the desktop.
    guard.approvedUntil = g_get_monotonic_time() + PressLifetime;
    guard.approvedUri = uri;
    guard.CloseDialog();
    guard.CloseChooser();
    guard.CancelAsking();
    // A pane that has loaded nothing yet has no process to weigh, and one that
    // goes to another site gets a new process anyway.
    const char* shown = webkit_web_view_get_uri(guard.view);
    if (shown && SiteOf(shown) == SiteOf(uri) && HeaviestWebProcessMiB() > HeavyPageMiB) {
        // The engine keeps a page's memory in its process after the page is
        // left for one of the same site; a heavy one is left for a new process instead.
        guard.replacing = true;
        webkit_web_view_terminate_web_process(guard.view);
        return;
    }
    LoadAndWatch(guard, uri);
}

void NextInLine(Guard& guard);

// The first address in line loads after `delayMs`, from the main loop.
void NextTurnIn(Guard& guard, guint delayMs)
{
    if (guard.turn)
        g_source_remove(guard.turn);
    guard.turn = g_timeout_add(delayMs, [](gpointer data) -> gboolean {
        auto* guard = static_cast<Guard*>(data);
        guard->turn = 0;
        NextInLine(*guard);
        return G_SOURCE_REMOVE;
    }, &guard);
}

void NextInLine(Guard& guard)
{
    if (guard.line.empty())
        return;
    const std::string uri = std::move(guard.line.front());
    guard.line.pop_front();
    Load(guard, uri.c_str());
    if (!guard.line.empty())
        NextTurnIn(guard, TurnLimitMs);
}

// The user's address has its answer, a page or a failure: it is no longer
// watched, and the next one in line may go.
void Answered(Guard& guard)
{
    guard.leavingFor.clear();
    guard.StopWatching();
    if (guard.line.empty())
        guard.started = true;
    else
        NextTurnIn(guard, 0);
}

void LoadChanged(WebKitWebView* view, WebKitLoadEvent event, Guard* guard)
{
    if (event == WEBKIT_LOAD_COMMITTED) {
        // The engine refuses an address on a port browsers never reach by
        // showing an empty page, with no word of why. Another empty page may
        // commit while the user's address is on its way: one the user left at
        // once, or a page's own.
        const bool refused = !std::exchange(guard->notice, false) && IsOnRefusedPort(guard->leavingFor) &&
                             g_strcmp0(webkit_web_view_get_uri(view), "about:blank") == 0;
        Answered(*guard);
        guard->TakeApproval();  // spent on this page, or on nothing
        guard->NewPage();
        if (refused)
            ShowNotice(view, RefusedNotice);
    } else if (event == WEBKIT_LOAD_FINISHED && !guard->afterNotice.empty() && guard->line.empty()) {
        // The notice is up; now the address the user asked for, unless others wait.
        Load(*guard, std::exchange(guard->afterNotice, {}).c_str());
        guard->retried = true;
    }
}

gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, Guard* guard)
{
    // A load cancelled got no answer: what cancelled it is the load on its way now.
    if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        Answered(*guard);
    return FALSE;
}

void ProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, Guard* guard)
{
    guard->StopWatching();
    guard->answering = false;  // the next process starts anew
    guard->NewPage();
    if (std::exchange(guard->notice, false) && reason == WEBKIT_WEB_PROCESS_CRASHED) {
        // The notice's own process ended before the notice was up: the engine
        // cannot keep a page process running here. Another notice would start
        // another process, and so on without end; the pane waits instead for
        // the user's next address.
        guard->afterNotice.clear();
        g_printerr("%s: the web engine's page process ended as it started\n", g_get_prgname());
        return;
    }
    if (std::exchange(guard->replacing, false) && reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        LoadAndWatch(*guard, guard->leavingFor.c_str());
        return;
    }
    const std::string leavingFor = std::exchange(guard->leavingFor, {});
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && !leavingFor.empty()) {
        // Loaded again once, in a new process; a page that hangs again keeps the notice.
        if (!guard->retried)
            guard->afterNotice = leavingFor;
        ShowNotice(view, StoppedNotice);
    } else {
        ShowNotice(view, CrashNotice);
    }
}

// --- dialogs ---

// Answers a dialog without showing it: an alert is dismissed, a confirmation
// refused, a prompt cancelled, and a leave-page prompt answered "leave".
gboolean AnswerUnseen(WebKitScriptDialog* dialog)
{
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM);
    return TRUE;
}

gboolean ScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, Guard* guard)
{
    // A page never holds the user back from leaving it.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM ||
        !guard->leavingFor.empty() || guard->dialogsMuted)
        return AnswerUnseen(dialog);
    const gint64 now = g_get_monotonic_time();
    guard->dialogsInARow = now - guard->lastDialog < DialogGap ? guard->dialogsInARow + 1 : 1;
    guard->lastDialog = now;
    if (guard->dialogsInARow > DialogsInARow) {
        guard->dialogsMuted = true;
        return AnswerUnseen(dialog);
    }
    return FALSE;  // the engine shows it inside the pane
}

// A page's or a frame's request for a password shows in the engine's dialog
// inside the pane, which the user's address closes (Guard::CancelAsking).
gboolean Authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, Guard* guard)
{
    guard->asking.push_back(WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request)));
    return FALSE;
}

// --- the desktop, only on the user's press ---

gboolean DecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, Guard* guard)
{
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (webkit_navigation_action_is_user_gesture(action) && guard->TakePress()) {
            guard->approvedUntil = g_get_monotonic_time() + PressLifetime;
            guard->approvedUri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        }
        return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        webkit_policy_decision_ignore(decision);
        if (IsPost(request))  // the desktop could not send it again: it loads here, data and all
            webkit_web_view_load_request(view, request);
        else if (webkit_navigation_action_is_user_gesture(action) && guard->TakePress())
            OpenOnDesktop(webkit_uri_request_get_uri(request));
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
        SoupMessageHeaders* headers =
            webkit_uri_response_get_http_headers(webkit_response_policy_decision_get_response(response));
        char* disposition = nullptr;
        const bool attachment = headers && soup_message_headers_get_content_disposition(headers, &disposition, nullptr) &&
                                g_ascii_strcasecmp(disposition, "attachment") == 0;
        g_free(disposition);
        if (!attachment && webkit_response_policy_decision_is_mime_type_supported(response)) {
            if (guard->approvedUri == webkit_uri_request_get_uri(request))
                guard->TakeApproval();  // the user's navigation is shown here
            return FALSE;
        }
        // A file to save: never saved here; a GET the user asked for goes to the desktop's browser.
        webkit_policy_decision_ignore(decision);
        if (IsPost(request))
            ShowNotice(view, PostSaveNotice);
        else if (guard->TakeApproval())
            OpenOnDesktop(webkit_uri_request_get_uri(request));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

GtkWidget* CreateWindow(WebKitWebView*, WebKitNavigationAction* action, Guard* guard)
{
    if (webkit_navigation_action_is_user_gesture(action) && guard->TakePress())
        OpenOnDesktop(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    return nullptr;  // no window of the program's own
}

// The menu offers nothing that would save a file or open a window without the
// press being checked: those items go.
gboolean ContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* item = items; item; item = item->next) {
        switch (webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data))) {
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
            webkit_context_menu_remove(menu, WEBKIT_CONTEXT_MENU_ITEM(item->data));
            break;
        default:
            break;
        }
    }
    g_list_free(items);
    return FALSE;
}

// --- the window stays the program's ---

gboolean PermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer)
{
    // The engine grants a pointer lock when nobody answers; the pointer must stay the user's.
    if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
        return FALSE;
    webkit_permission_request_deny(request);
    return TRUE;
}

void ChooserAnswered(GtkDialog* chooser, int response, gpointer)
{
    auto* request = static_cast<WebKitFileChooserRequest*>(g_object_steal_data(G_OBJECT(chooser), "request"));
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
        GPtrArray* names = g_ptr_array_new();
        for (GSList* file = files; file; file = file->next)
            g_ptr_array_add(names, file->data);
        g_ptr_array_add(names, nullptr);
        webkit_file_chooser_request_select_files(request, reinterpret_cast<const char* const*>(names->pdata));
        g_ptr_array_free(names, TRUE);
        g_slist_free_full(files, g_free);
    } else {
        webkit_file_chooser_request_cancel(request);
    }
    g_object_unref(request);
    gtk_widget_destroy(GTK_WIDGET(chooser));
}

// Sizes and places `window` over the middle of `pane`, so that it covers
// the page that asked for it and leaves the address box free.
void PlaceOverPane(GtkWindow* window, GtkWidget* pane)
{
    GtkAllocation area;
    gtk_widget_get_allocation(pane, &area);
    GdkWindow* drawn = gtk_widget_get_window(pane);
    if (!drawn)
        return;
    int x = 0, y = 0;
    gdk_window_get_origin(drawn, &x, &y);
    const int width = std::min(area.width - 40, 800), height = std::min(area.height - 40, 440);
    gtk_window_resize(window, width, height);
    gtk_window_move(window, x + area.x + (area.width - width) / 2, y + area.y + (area.height - height) / 2);
}

// A file chooser that leaves the main window usable (its close box and 进入
// among it), one at a time; it goes with the page.
gboolean RunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, Guard* guard)
{
    if (guard->chooser) {
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        "选择文件", GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
        g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL, g_dgettext("gtk30", "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);
    gtk_window_set_modal(GTK_WINDOW(chooser), FALSE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(chooser), TRUE);
    // Destroyed unanswered (with the main window, say), the request is cancelled.
    g_object_set_data_full(G_OBJECT(chooser), "request", g_object_ref(request), [](gpointer request) {
        webkit_file_chooser_request_cancel(WEBKIT_FILE_CHOOSER_REQUEST(request));
        g_object_unref(request);
    });
    g_signal_connect(chooser, "response", G_CALLBACK(ChooserAnswered), nullptr);
    g_signal_connect(chooser, "destroy", G_CALLBACK(+[](GtkWidget*, Guard* guard) { guard->chooser = nullptr; }), guard);
    guard->chooser = chooser;
    gtk_widget_show(chooser);
    // Once shown: the chooser sets its own remembered size when it is mapped.
    PlaceOverPane(GTK_WINDOW(chooser), GTK_WIDGET(view));
    return TRUE;
}

// --- the keyboard focus ---

// The engine gives the keyboard focus to a page's dialog, or its request for a
// password, as it appears, wherever the focus was: a page could take the
// user's typing from the address box, over and over. A move of the focus into
// the view from elsewhere in the window that no input of the user's made (there
// is no event being handled) does not happen; the user's click or key still
// moves it.
void SetFocus(GtkWindow* window, GtkWidget* next, GtkWidget* view)
{
    GtkWidget* now = gtk_window_get_focus(window);
    const auto inside = [view](GtkWidget* widget) { return widget && gtk_widget_is_ancestor(widget, view); };
    if (inside(next) && now && now != view && !inside(now) && !gtk_get_current_event_device())
        g_signal_stop_emission_by_name(window, "set-focus");
}

void WatchFocus(GtkWidget* view, GtkWidget*)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(view);
    if (GTK_IS_WINDOW(toplevel) && !g_object_get_data(G_OBJECT(view), "korvane-focus-window")) {
        g_object_set_data(G_OBJECT(view), "korvane-focus-window", toplevel);
        g_signal_connect_object(toplevel, "set-focus", G_CALLBACK(SetFocus), view, G_CONNECT_DEFAULT);
    }
}

} // namespace

void GuardPage(WebKitWebView* view)
{
    auto* guard = new Guard(view);
    g_object_set_data_full(G_OBJECT(view), GuardKey, guard, [](gpointer data) { delete static_cast<Guard*>(data); });
    gtk_widget_add_events(GTK_WIDGET(view), GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
    g_signal_connect(view, "button-press-event", G_CALLBACK(Pressed), guard);
    g_signal_connect(view, "key-press-event", G_CALLBACK(Pressed), guard);
    g_signal_connect(view, "decide-policy", G_CALLBACK(DecidePolicy), guard);
    g_signal_connect(view, "create", G_CALLBACK(CreateWindow), guard);
    g_signal_connect(view, "context-menu", G_CALLBACK(ContextMenu), nullptr);
    g_signal_connect(view, "script-dialog", G_CALLBACK(ScriptDialog), guard);
    g_signal_connect(view, "authenticate", G_CALLBACK(Authenticate), guard);
    g_signal_connect(view, "load-changed", G_CALLBACK(LoadChanged), guard);
    g_signal_connect(view, "load-failed", G_CALLBACK(LoadFailed), guard);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(ProcessTerminated), guard);
    g_signal_connect(view, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer) { return TRUE; }), nullptr);
    g_signal_connect(view, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }),
                     nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(PermissionRequest), nullptr);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(RunFileChooser), guard);
    g_signal_connect(view, "hierarchy-changed", G_CALLBACK(WatchFocus), nullptr);
}

void LoadForUser(WebKitWebView* view, const char* uri)
{
    Guard& guard = GuardOf(view);
    if (guard.started && guard.line.empty()) {
        Load(guard, uri);
        return;
    }
    guard.line.emplace_back(uri);
    if (guard.turn)
        return;  // the line is moving
    if (guard.leavingFor.empty())
        NextInLine(guard);
    else
        NextTurnIn(guard, TurnLimitMs);
}

void HandDownloadToDesktop(WebKitWebView* view, const char* uri)
{
    if (view && GuardOf(view).TakeApproval())
        OpenOnDesktop(uri);
}
