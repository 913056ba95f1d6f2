#include "UserLoad.h"

#include <algorithm>
#include <utility>

#include "Address.h"
#include "CutOff.h"
#include "EngineLimits.h"
#include "MemoryWatch.h"
#include "NoticePage.h"
#include "PageGuard.h"
#include "ProgressLine.h"
#include "Site.h"

namespace {

// While the user's address is on its way, the web process is asked this often
// whether it still answers; one that has not answered by the next time is ended.
constexpr guint PingIntervalMs = 600;
// A process that has never answered may still be starting, which on a busy
// machine takes seconds: it gets this long for its first answer.
constexpr gint64 LaunchLimit = 8 * G_USEC_PER_SEC;
// An address waiting in line loads when the one before it has arrived, or
// after this long without an answer.
constexpr guint TurnLimitMs = 3000;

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

void Ping(Guard& guard);

void OnPingAnswered(GObject* view, GAsyncResult* result, gpointer data)
{
    auto* question = static_cast<GCancellable*>(data);
    if (WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
        g_object_unref(reply);
    // Answered, with a reply or an error: the process is alive. A question
    // withdrawn meanwhile says nothing; the view outlives its questions.
    Guard* guard = FindGuard(WEBKIT_WEB_VIEW(view));
    if (guard && !g_cancellable_is_cancelled(question) && guard->load.ping == question) {
        g_clear_object(&guard->load.ping);
        guard->load.answering = true;
    }
    g_object_unref(question);
}

gboolean OnPingTimer(gpointer data)
{
    Guard& guard = *static_cast<Guard*>(data);
    UserLoad& load = guard.load;
    if (!load.ping) {
        Ping(guard);
        return G_SOURCE_CONTINUE;
    }
    if (!load.answering && g_get_monotonic_time() - load.watchedSince < LaunchLimit)
        return G_SOURCE_CONTINUE;  // still starting, as far as anyone can tell
    // No answer since the last question: end the process; OnWebProcessTerminated
    // loads the user's address in a new one.
    load.pingTimer = 0;
    load.StopWatching();
    webkit_web_view_terminate_web_process(guard.view);
    return G_SOURCE_REMOVE;
}

// Sends the page's process a message that nothing there handles. The engine
// answers it as unhandled once the process has dealt with the messages before
// it, the user's load among them. No script runs for it, in the page's process
// or in this one.
void Ping(Guard& guard)
{
    guard.load.ping = g_cancellable_new();
    webkit_web_view_send_message_to_page(guard.view, webkit_user_message_new("korvane-ping", nullptr), guard.load.ping,
                                         OnPingAnswered, g_object_ref(guard.load.ping));
}

// Loads the user's address and watches that the process answers until it arrives.
void LoadAndWatch(Guard& guard, const char* uri)
{
    webkit_web_view_load_uri(guard.view, uri);
    ShowProgressLine(guard.view);
    guard.load.StopWatching();
    guard.load.watchedSince = g_get_monotonic_time();
    Ping(guard);
    guard.load.pingTimer = g_timeout_add(PingIntervalMs, OnPingTimer, &guard);
}

// Loads `uri` for the user (see LoadForUser).
void Load(Guard& guard, const char* uri)
{
    UserLoad& load = guard.load;
    load.phase = UserLoad::Phase::Loading;
    load.address = uri;
    load.retried = false;
    // The user's own address may turn out to be a file to save: that goes to the desktop.
    guard.handOff.Approve(uri);
    guard.ClosePageShows(false);
    // A pane that has loaded nothing yet has no process to weigh, and one that
    // goes to another site gets a new process anyway.
    const char* shown = webkit_web_view_get_uri(guard.view);
    if (shown && SiteOfAddress(shown) == SiteOfAddress(uri) && HeaviestWebProcessMiB() > HeavyPageMiB) {
        // The engine keeps a page's memory in its process after the page is
        // left for one of the same site; a heavy one is left for a new process instead.
        load.phase = UserLoad::Phase::Replacing;
        webkit_web_view_terminate_web_process(guard.view);
        return;
    }
    LoadAndWatch(guard, uri);
}

void NextInLine(Guard& guard);

// The first address in line loads after `delayMs`, from the main loop.
void NextTurnIn(Guard& guard, guint delayMs)
{
    if (guard.load.turn)
        g_source_remove(guard.load.turn);
    guard.load.turn = g_timeout_add(delayMs, [](gpointer data) -> gboolean {
        auto& guard = *static_cast<Guard*>(data);
        guard.load.turn = 0;
        NextInLine(guard);
        return G_SOURCE_REMOVE;
    }, &guard);
}

void NextInLine(Guard& guard)
{
    std::deque<std::string>& line = guard.load.line;
    if (line.empty())
        return;
    const std::string uri = std::move(line.front());
    line.pop_front();
    Load(guard, uri.c_str());
    if (!line.empty())
        NextTurnIn(guard, TurnLimitMs);
}

} // namespace

void Answered(Guard& guard)
{
    if (guard.load.OnItsWay())
        guard.load.phase = UserLoad::Phase::Idle;
    guard.load.StopWatching();
    if (guard.load.line.empty())
        guard.load.started = true;
    else
        NextTurnIn(guard, 0);
}

UserLoad::~UserLoad()
{
    StopWatching();
    if (turn)
        g_source_remove(turn);
}

void UserLoad::StopWatching()
{
    if (pingTimer)
        g_source_remove(std::exchange(pingTimer, 0));
    if (ping) {
        g_cancellable_cancel(ping);
        g_object_unref(std::exchange(ping, nullptr));
    }
}

void LoadForUser(WebKitWebView* view, const char* uri)
{
    Guard& guard = *FindGuard(view);
    UserLoad& load = guard.load;
    if (load.started && load.line.empty()) {
        Load(guard, uri);
        return;
    }
    load.line.emplace_back(uri);
    if (load.turn)
        return;  // the line is moving
    if (!load.OnItsWay())
        NextInLine(guard);
    else
        NextTurnIn(guard, TurnLimitMs);
}

void ShowNotice(Guard& guard, const Notice& notice, std::string then, const char* showsAs)
{
    const std::string page = NoticePage(notice);
    guard.load.StopWatching();  // nothing is on its way but the notice
    guard.load.phase = UserLoad::Phase::Notice;
    guard.load.address = std::move(then);
    webkit_web_view_load_alternate_html(guard.view, page.c_str(), showsAs && *showsAs ? showsAs : "about:blank", nullptr);
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, Guard* guard)
{
    using Phase = UserLoad::Phase;
    UserLoad& load = guard->load;
    if (event == WEBKIT_LOAD_COMMITTED) {
        // The engine refuses an address on a port browsers never reach by
        // showing an empty page, with no word of why. Another empty page may
        // commit while the user's address is on its way: one the user left at
        // once, or a page's own.
        const bool refused = load.OnItsWay() && IsOnRefusedPort(load.address) &&
                             g_strcmp0(webkit_web_view_get_uri(view), "about:blank") == 0;
        if (load.phase == Phase::Notice)
            load.phase = load.address.empty() ? Phase::Idle : Phase::NoticeShown;
        Answered(*guard);
        guard->handOff.TakeApproval();  // spent on this page, or on nothing
        guard->ClosePageShows(true);
        if (refused)
            ShowNotice(*guard, {Messages::RefusedPort, load.address});
    } else if (event == WEBKIT_LOAD_FINISHED && load.phase == Phase::NoticeShown && load.line.empty()) {
        // The notice is up; now the address the user asked for, unless others wait.
        Load(*guard, std::string(load.address).c_str());
        load.retried = true;
    }
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, Guard* guard)
{
    // A load cut off got no answer. A file to save, which also ends the load,
    // is its answer (Answered, from the desktop hand-off).
    if (!CutOff(error))
        Answered(*guard);
    return FALSE;
}

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, Guard* guard)
{
    using Phase = UserLoad::Phase;
    UserLoad& load = guard->load;
    load.StopWatching();
    load.answering = false;  // the next process starts anew
    guard->ClosePageShows(true);
    const bool byProgram = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
    switch (load.phase) {
    case Phase::Notice:
        if (reason != WEBKIT_WEB_PROCESS_CRASHED)
            break;
        // The notice's own process ended as it started.
        load.phase = Phase::Idle;
        load.address.clear();
        g_printerr("%s: the web engine's page process ended as it started\n", g_get_prgname());
        return;
    case Phase::Replacing:
        if (!byProgram)
            break;
        load.phase = Phase::Loading;
        LoadAndWatch(*guard, load.address.c_str());
        return;
    case Phase::Loading:
        if (!byProgram)
            break;
        // Loaded again once, in a new process; a page that hangs again keeps the notice.
        ShowNotice(*guard, {Messages::PageHung}, load.retried ? std::string() : load.address);
        return;
    default:
        break;
    }
    // An address waiting for the notice still loads after the new one.
    const bool waiting = load.phase == Phase::Notice || load.phase == Phase::NoticeShown;
    ShowNotice(*guard, {Messages::PageEnded}, waiting ? load.address : std::string());
}
