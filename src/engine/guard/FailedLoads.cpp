#include "FailedLoads.h"

#include <string>
#include <utility>

#include "CutOff.h"
#include "EngineLimits.h"
#include "PageGuard.h"

namespace {

// How soon after its start a cancellation of the engine's own is taken for
// the one explained in FailedLoads.h; the engine's early connection gives up
// after 10 s, and cancels its load then.
constexpr gint64 CancelledEarlyUs = 5 * G_USEC_PER_SEC;

// Fetch's limit, which the engine keeps; it gives the error no code of its own.
constexpr int RedirectLimit = 20;

gboolean OnNoAnswer(gpointer data)
{
    Guard& guard = *static_cast<Guard*>(data);
    guard.loadWatch.timer = 0;
    if (!webkit_web_view_is_loading(guard.view))
        return G_SOURCE_REMOVE;
    const std::string address = guard.loadWatch.address;
    webkit_web_view_stop_loading(guard.view);
    ShowNotice(guard, {Messages::NoAnswerWithin(AnswerLimitS), address}, {}, address.c_str());
    return G_SOURCE_REMOVE;
}

gboolean OnLoadAgain(gpointer data)
{
    Guard& guard = *static_cast<Guard*>(data);
    guard.loadWatch.again = 0;
    if (!webkit_web_view_is_loading(guard.view))  // nothing else asked for since
        webkit_web_view_load_uri(guard.view, guard.loadWatch.loadedAgain.c_str());
    return G_SOURCE_REMOVE;
}

} // namespace

Notice NoticeFor(const GError* error, int redirects)
{
    if (error->domain == G_RESOLVER_ERROR)
        return {Messages::NameNotResolved};
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED))
        return {Messages::ConnectionRefused};
    if (error->domain == G_TLS_ERROR)
        return {Messages::CertificateNotTrusted};
    if (redirects >= RedirectLimit || g_error_matches(error, SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS))
        return {Messages::TooManyRedirects};
    // The engine's early connection to the server gives up after 10 s and
    // cancels the page's request with it (see FailedLoads.h).
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return {Messages::NoAnswer};
    return {Messages::NotOpened};
}

LoadWatch::~LoadWatch()
{
    Stop();
    if (again)
        g_source_remove(again);
}

void LoadWatch::Stop()
{
    if (timer)
        g_source_remove(std::exchange(timer, 0));
}

void OnLoadWatchLoadChanged(WebKitWebView* view, WebKitLoadEvent event, Guard* guard)
{
    LoadWatch& watch = guard->loadWatch;
    switch (event) {
    case WEBKIT_LOAD_STARTED:
    case WEBKIT_LOAD_REDIRECTED: {
        // A redirection is an answer; the next server gets its own time.
        watch.redirects = event == WEBKIT_LOAD_STARTED ? 0 : watch.redirects + 1;
        if (event == WEBKIT_LOAD_STARTED)
            watch.startedAt = g_get_monotonic_time();
        // The user's own address while it is on its way: the view may still
        // name the page before it then, as after its process was replaced.
        const char* uri = webkit_web_view_get_uri(view);
        watch.address = guard->load.OnItsWay() ? guard->load.address : uri ? uri : "";
        watch.Stop();
        watch.timer = g_timeout_add_seconds(AnswerLimitS, OnNoAnswer, guard);
        break;
    }
    case WEBKIT_LOAD_COMMITTED:
        watch.Stop();
        watch.loadedAgain.clear();
        break;
    case WEBKIT_LOAD_FINISHED:
        // That of a load the next one cancelled may come after the next one started.
        if (!webkit_web_view_is_loading(view))
            watch.Stop();
        break;
    }
}

void OnLoadWatchProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, Guard* guard)
{
    guard->loadWatch.Stop();
}

gboolean OnLoadFailedNotice(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, Guard* guard)
{
    guard->loadWatch.Stop();
    // As the engine does: nothing for a load cancelled, or stopped for a file that went to the desktop.
    if (CutOff(error) || g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        return FALSE;
    LoadWatch& watch = guard->loadWatch;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && uri && g_str_has_prefix(uri, "https:") &&
        g_get_monotonic_time() - watch.startedAt < CancelledEarlyUs && watch.loadedAgain != uri && !watch.again) {
        // From the main loop, once the engine is done with this load.
        watch.loadedAgain = uri;
        watch.again = g_idle_add(OnLoadAgain, guard);
        return TRUE;
    }
    Notice notice = NoticeFor(error, watch.redirects);
    notice.address = uri ? uri : "";
    notice.detail = error->message;
    ShowNotice(*guard, notice, {}, uri);
    return TRUE;
}
