#include "UserLoad.h"

#include <algorithm>
#include <utility>

#include "Address.h"
#include "CutOff.h"
#include "EngineLimits.h"
#include "MemoryWatch.h"
#include "Site.h"
#include "StartSteps.h"

namespace {

// While the user's address is on its way, the web process is asked this often
// whether it still answers; one that has not answered by the next time is ended.
// The view's own is-web-process-responsive turns false only when the engine's
// responsiveness timer runs out, 3 s after the load was sent to a busy page
// (0.6 s this way); a test notices when the engine becomes quicker.
constexpr guint PingIntervalMs = 600;
// An address waiting in line loads when the one before it has arrived, or
// after this long without an answer.
constexpr guint TurnLimitMs = 3000;
// How soon after its start a cancellation of the engine's own is taken for an
// early connection's hand-over (UserLoad.h); the engine's early connection
// gives up after 10 s, and cancels its load then.
constexpr gint64 CancelledEarlyUs = 5 * G_USEC_PER_SEC;

// What the heaviest of this program's web content processes holds of its own.
// The pane's process is among them, the engine gives no other way to find it,
// and others may still be ending: a sum would count them too.
long HeaviestWebProcessMiB()
{
    long heaviest = 0;
    for (const EngineProcess& process : EngineProcesses())
        if (process.web)
            heaviest = std::max(heaviest, process.footprintMiB);
    return heaviest;
}

// Where the keyboard is in the view's window, or null.
GtkWidget* KeyboardFocus(WebKitWebView* view)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    return GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
}

// Whether `origin` (the engine's, given to this call) is the origin of the address `uri`.
bool SameOrigin(WebKitSecurityOrigin* origin, const char* uri)
{
    g_autofree gchar* its = origin ? webkit_security_origin_to_string(origin) : nullptr;
    if (origin)
        webkit_security_origin_unref(origin);
    return its && OriginOf(uri) == its;
}

// A question to the page's process, and whose it is.
struct Question {
    UserLoad* load;
    GCancellable* cancellable;
};

} // namespace

UserLoad::UserLoad(WebKitWebView* view, Asked asked) : view_(view), asked_(asked)
{
    g_weak_ref_init(&keysWere_, nullptr);
}

UserLoad::~UserLoad()
{
    StopWatching();
    if (turn_)
        g_source_remove(turn_);
    if (againSource_)
        g_source_remove(againSource_);
    g_weak_ref_clear(&keysWere_);
}

void UserLoad::StopWatching()
{
    if (pingTimer_)
        g_source_remove(std::exchange(pingTimer_, 0));
    if (ping_) {
        g_cancellable_cancel(ping_);
        g_object_unref(std::exchange(ping_, nullptr));
    }
}

void UserLoad::OnPingAnswered(GObject* view, GAsyncResult* result, gpointer data)
{
    auto* question = static_cast<Question*>(data);
    if (WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
        g_object_unref(reply);
    // Answered, with a reply or an error: the process is alive. A question
    // withdrawn meanwhile says nothing. The view, and so its load, outlives its
    // questions.
    UserLoad& load = *question->load;
    if (!g_cancellable_is_cancelled(question->cancellable) && load.ping_ == question->cancellable) {
        g_clear_object(&load.ping_);
        load.answering_ = true;
    }
    g_object_unref(question->cancellable);
    delete question;
}

gboolean UserLoad::OnPingTimer(gpointer data)
{
    UserLoad& load = *static_cast<UserLoad*>(data);
    if (!load.ping_) {
        load.Ping();
        return G_SOURCE_CONTINUE;
    }
    if (!load.answering_ && g_get_monotonic_time() - load.watchedSince_ < gint64(LaunchLimitS) * G_USEC_PER_SEC)
        return G_SOURCE_CONTINUE;  // still starting, as far as anyone can tell
    // No answer since the last question: end the process; OnWebProcessTerminated
    // loads the user's address in a new one.
    load.pingTimer_ = 0;
    load.StopWatching();
    webkit_web_view_terminate_web_process(load.view_);
    return G_SOURCE_REMOVE;
}

// Sends the page's process a message that nothing there handles. The engine
// answers it as unhandled once the process has dealt with the messages before
// it, the user's load among them. No script runs for it, in the page's process
// or in this one.
void UserLoad::Ping()
{
    ping_ = g_cancellable_new();
    webkit_web_view_send_message_to_page(view_, webkit_user_message_new("korvane-ping", nullptr), ping_, OnPingAnswered,
                                         new Question{this, G_CANCELLABLE(g_object_ref(ping_))});
}

// Loads the user's address and watches that the process answers until it arrives.
void UserLoad::LoadAndWatch()
{
    webkit_web_view_load_uri(view_, address_.c_str());
    StartStep("load asked");
    asked_(view_, address_);
    StartStep("progress line");
    StopWatching();
    watchedSince_ = g_get_monotonic_time();
    Ping();
    pingTimer_ = g_timeout_add(PingIntervalMs, OnPingTimer, this);
}

// Loads `uri` for the user, for the first time or `again` after its process was ended.
void UserLoad::Load(const std::string& uri, bool again)
{
    phase_ = Phase::Loading;
    address_ = uri;
    again_ = again;
    // A pane that has loaded nothing yet has no process to weigh, and one that
    // goes to another site gets a new process anyway.
    const char* shown = webkit_web_view_get_uri(view_);
    if (shown && SiteOfAddress(shown) == SiteOfAddress(uri.c_str()) && HeaviestWebProcessMiB() > HeavyPageMiB) {
        // The engine keeps a page's memory in its process after the page is
        // left for one of the same site; a heavy one is left for a new process instead.
        phase_ = Phase::Replacing;
        webkit_web_view_terminate_web_process(view_);
        return;
    }
    LoadAndWatch();
}

gboolean UserLoad::OnTurn(gpointer data)
{
    auto& load = *static_cast<UserLoad*>(data);
    load.turn_ = 0;
    load.NextInLine();
    return G_SOURCE_REMOVE;
}

// The first address in line loads after `delayMs`, from the main loop.
void UserLoad::NextTurnIn(guint delayMs)
{
    if (turn_)
        g_source_remove(turn_);
    turn_ = g_timeout_add(delayMs, OnTurn, this);
}

void UserLoad::NextInLine()
{
    if (line_.empty())
        return;
    const std::string uri = std::move(line_.front());
    line_.pop_front();
    Load(uri);
    if (!line_.empty())
        NextTurnIn(TurnLimitMs);
}

void UserLoad::Answered()
{
    if (OnItsWay())
        phase_ = Phase::Idle;
    StopWatching();
    if (line_.empty())
        started_ = true;
    else
        NextTurnIn(0);
}

void UserLoad::LoadForUser(const char* uri, bool byPress)
{
    keysFor_ = byPress ? uri : "";
    g_weak_ref_set(&keysWere_, byPress ? KeyboardFocus(view_) : nullptr);
    if (started_ && line_.empty()) {
        Load(uri);
        return;
    }
    line_.emplace_back(uri);
    if (turn_)
        return;  // the line is moving
    if (!OnItsWay())
        NextInLine();
    else
        NextTurnIn(TurnLimitMs);
}

void UserLoad::ShowNotice(const Notice& notice, std::string then, const char* showsAs)
{
    const std::string page = NoticePage(notice);
    StopWatching();  // nothing is on its way but the notice
    phase_ = Phase::Notice;
    address_ = std::move(then);
    webkit_web_view_load_alternate_html(view_, page.c_str(), showsAs && *showsAs ? showsAs : "about:blank", nullptr);
}

bool UserLoad::TakeKeys()
{
    if (!OnItsWay() || keysFor_.empty() || address_ != keysFor_)
        return false;
    GtkWidget* were = static_cast<GtkWidget*>(g_weak_ref_get(&keysWere_));
    const bool keys = were && were == KeyboardFocus(view_);
    if (were)
        g_object_unref(were);
    keysFor_.clear();
    return keys;
}

bool UserLoad::OnAuthenticate(WebKitAuthenticationRequest* request)
{
    // The page shown may ask for a password for a server of its own while the
    // user's address is on its way: that dialog gets nothing of the user's.
    if (webkit_authentication_request_is_for_proxy(request) ||
        !SameOrigin(webkit_authentication_request_get_security_origin(request), address_.c_str()))
        return false;
    return TakeKeys();
}

bool UserLoad::OnLoadChanged(WebKitLoadEvent event)
{
    bool keysToPage = false;
    if (event == WEBKIT_LOAD_STARTED)
        startedAt_ = g_get_monotonic_time();
    if (event == WEBKIT_LOAD_COMMITTED) {
        loadedAgain_.clear();
        keysToPage = TakeKeys();
        // The engine refuses an address on a port browsers never reach by
        // showing an empty page, with no word of why. Another empty page may
        // commit while the user's address is on its way: one the user left at
        // once, or a page's own.
        const bool refused = OnItsWay() && IsOnRefusedPort(address_) &&
                             g_strcmp0(webkit_web_view_get_uri(view_), "about:blank") == 0;
        if (phase_ == Phase::Notice)
            phase_ = address_.empty() ? Phase::Idle : Phase::NoticeShown;
        Answered();
        if (refused)
            ShowNotice({Messages::RefusedPort, address_});
    } else if (event == WEBKIT_LOAD_FINISHED && phase_ == Phase::NoticeShown && line_.empty()) {
        // The notice is up; now the address the user asked for, unless others wait.
        Load(std::string(address_), true);
    }
    return keysToPage;
}

gboolean UserLoad::OnLoadAgain(gpointer data)
{
    UserLoad& load = *static_cast<UserLoad*>(data);
    load.againSource_ = 0;
    if (webkit_web_view_is_loading(load.view_))
        return G_SOURCE_REMOVE;  // something else was asked for since
    if (load.OnItsWay() && load.address_ == load.loadedAgain_)
        load.Load(load.loadedAgain_, load.again_);  // still the user's, and still watched
    else
        webkit_web_view_load_uri(load.view_, load.loadedAgain_.c_str());
    return G_SOURCE_REMOVE;
}

bool UserLoad::OnLoadFailed(const gchar* uri, const GError* error)
{
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && uri && g_str_has_prefix(uri, "https:") &&
        g_get_monotonic_time() - startedAt_ < CancelledEarlyUs && loadedAgain_ != uri && !againSource_) {
        // From the main loop, once the engine is done with this load.
        loadedAgain_ = uri;
        againSource_ = g_idle_add(OnLoadAgain, this);
        return true;
    }
    // A load cut off got no answer. A file to save, which also ends the load,
    // is its answer (Answered, from the desktop hand-off).
    if (!CutOff(error))
        Answered();
    return false;
}

void UserLoad::OnWebProcessTerminated(WebKitWebProcessTerminationReason reason, const std::string& arriving,
                                      const Message* endedFor)
{
    StopWatching();
    answering_ = false;  // the next process starts anew
    if (endedFor) {
        // The program ended it, past a limit: the user's next address loads as usual.
        ShowNotice({*endedFor});
        return;
    }
    const bool byProgram = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
    switch (phase_) {
    case Phase::Notice:
        if (reason != WEBKIT_WEB_PROCESS_CRASHED)
            break;
        // The notice's own process ended as it started.
        phase_ = Phase::Idle;
        address_.clear();
        g_printerr("%s: the web engine's page process ended as it started\n", g_get_prgname());
        return;
    case Phase::Replacing:
        if (!byProgram)
            break;
        phase_ = Phase::Loading;
        LoadAndWatch();
        return;
    case Phase::Loading:
        if (!byProgram)
            break;
        // Loaded again once, in a new process; a page that hangs again keeps the notice.
        ShowNotice({Messages::PageHung}, again_ ? std::string() : address_);
        return;
    default:
        break;
    }
    // An address waiting for the notice still loads after the new one.
    const bool waiting = phase_ == Phase::Notice || phase_ == Phase::NoticeShown;
    if (!waiting && !arriving.empty() && reason == WEBKIT_WEB_PROCESS_CRASHED)
        ShowNotice({Messages::EndedWhileLoading, arriving}, {}, arriving.c_str());
    else
        ShowNotice({Messages::PageEnded}, waiting ? address_ : std::string());
}
