#include "FailedLoads.h"

#include <string>
#include <utility>

#include "CutOff.h"
#include "EngineLimits.h"
#include "PaneOverlay.h"

namespace {

// Fetch's limit, which the engine keeps; it gives the error no code of its own.
constexpr int RedirectLimit = 20;

} // namespace

Notice NoticeFor(const GError* error, int redirects)
{
    if (error->domain == G_RESOLVER_ERROR)
        return {Messages::NameNotResolved};
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED))
        return {Messages::ConnectionRefused};
    // The engine's words for a refused certificate; any other TLS error is a
    // handshake that failed before a certificate could be judged.
    if (g_error_matches(error, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE))
        return {Messages::CertificateNotTrusted};
    if (error->domain == G_TLS_ERROR)
        return {Messages::NoSecureConnection};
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
}

void LoadWatch::Stop()
{
    if (timer_)
        g_source_remove(std::exchange(timer_, 0));
    HideSilence();
}

// The server was heard from: the count of its silence starts again.
void LoadWatch::Listen()
{
    heardAt_ = g_get_monotonic_time();
    if (!timer_)
        timer_ = g_timeout_add_seconds(AnswerLimitS, OnSilence, this);
    HideSilence();
}

gboolean LoadWatch::OnSilence(gpointer data)
{
    LoadWatch& watch = *static_cast<LoadWatch*>(data);
    watch.timer_ = 0;
    if (!webkit_web_view_is_loading(watch.view_))
        return G_SOURCE_REMOVE;
    const gint64 silentFor = g_get_monotonic_time() - watch.heardAt_, limit = gint64(AnswerLimitS) * G_USEC_PER_SEC;
    // Heard from since: wait out the rest of the limit from then.
    if (silentFor < limit)
        watch.timer_ = g_timeout_add(guint((limit - silentFor) / 1000) + 1, OnSilence, data);
    else
        watch.ShowSilence();
    return G_SOURCE_REMOVE;
}

void LoadWatch::ShowSilence()
{
    GtkOverlay* pane = PaneOverlay(view_);
    if (!pane || silence_)
        return;
    silence_ = NewPaneBar(pane, "silence-bar", GTK_MESSAGE_WARNING);
    g_signal_connect(silence_, "destroy", G_CALLBACK(gtk_widget_destroyed), &silence_);
    const std::string text = Messages::SilentFor(AnswerLimitS).OneLine() + "\n" + InLogicalOrder(address_);
    gtk_label_set_text(PaneBarLabel(silence_), text.c_str());
}

void LoadWatch::HideSilence()
{
    if (silence_)
        gtk_widget_destroy(silence_);
}

void LoadWatch::OnLoadChanged(WebKitLoadEvent event, const std::string& usersAddress)
{
    switch (event) {
    case WEBKIT_LOAD_STARTED:
    case WEBKIT_LOAD_REDIRECTED: {
        // A redirection is part of the answer; the next server gets its own time.
        redirects_ = event == WEBKIT_LOAD_STARTED ? 0 : redirects_ + 1;
        answered_ = false;
        const char* uri = webkit_web_view_get_uri(view_);
        address_ = !usersAddress.empty() ? usersAddress : uri ? uri : "";
        Listen();
        break;
    }
    case WEBKIT_LOAD_COMMITTED:
        answered_ = true;
        Listen();
        break;
    case WEBKIT_LOAD_FINISHED:
        // That of a load the next one cancelled may come after the next one started.
        if (!webkit_web_view_is_loading(view_))
            Stop();
        break;
    }
}

void LoadWatch::OnProgress()
{
    if (timer_)
        Listen();
}

std::optional<Notice> LoadWatch::OnLoadFailed(const gchar* uri, const GError* error)
{
    Stop();
    // As the engine does: nothing for a load cancelled, or stopped for a file that went to the desktop.
    if (CutOff(error) || g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        return std::nullopt;
    Notice notice = NoticeFor(error, redirects_);
    notice.address = uri ? uri : "";
    notice.detail = error->message;
    return notice;
}
