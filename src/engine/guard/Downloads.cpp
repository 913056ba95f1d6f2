#include "Downloads.h"

#include <algorithm>
#include <utility>

#include <glib/gstdio.h>

#include "EngineLimits.h"
#include "Messages.h"
#include "PaneOverlay.h"

namespace {

// Places the download bar (`bar`) in the window's overlay right above the
// page's top edge, as wide as the page: where no page can draw.
gboolean PlaceBar(GtkOverlay* window, GtkWidget* widget, GdkRectangle* place, GtkWidget* bar)
{
    if (widget != bar)
        return FALSE;
    auto* pane = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(bar), PanePartKey));
    int left = 0, top = 0;
    if (!pane || !gtk_widget_translate_coordinates(pane, GTK_WIDGET(window), 0, 0, &left, &top))
        return FALSE;
    int least = 0, natural = 0;
    place->width = gtk_widget_get_allocated_width(pane);
    gtk_widget_get_preferred_height_for_width(bar, place->width, &least, &natural);
    place->height = natural;
    place->x = left;
    place->y = std::max(0, top - natural);
    return TRUE;
}

constexpr char CreatedKey[] = "korvane-created";  // the file a download made, while it is not done
constexpr char NameKey[] = "korvane-name";        // the name it is saved under
constexpr gint OpenFolderResponse = 1;            // the bar's buttons
constexpr gint CancelResponse = 2;

const char* NameOf(WebKitDownload* download)
{
    const char* name = static_cast<const char*>(g_object_get_data(G_OBJECT(download), NameKey));
    return name ? name : "";
}

// The length its server gave, where what comes is counted in the same bytes
// (not unpacked from a Content-Encoding); 0 where there is none.
guint64 AnnouncedLength(WebKitDownload* download)
{
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (!response)
        return 0;
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0)
        return 0;
    return webkit_uri_response_get_content_length(response);
}

// One of the bar's own buttons: the bar's answer that it stands for.
void OnBarButtonClicked(GtkButton* clicked, GtkInfoBar* bar)
{
    gtk_info_bar_response(bar, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(clicked), "korvane-response")));
}

} // namespace

Downloads::~Downloads()
{
    // The pane goes before its files have come: they stop, and leave nothing.
    for (WebKitDownload* download : std::vector<WebKitDownload*>(active_)) {
        g_signal_handlers_disconnect_by_data(download, this);
        webkit_download_cancel(download);
        if (auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), CreatedKey)))
            g_unlink(path);
        g_object_unref(download);
    }
    if (silence_)
        g_source_remove(silence_);
    if (bar_)
        gtk_widget_destroy(bar_);
}

void Downloads::Save(WebKitDownload* download)
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), this);
    g_signal_connect(download, "created-destination", G_CALLBACK(OnCreatedDestination), this);
    g_signal_connect(download, "received-data", G_CALLBACK(OnReceivedData), this);
    g_signal_connect(download, "finished", G_CALLBACK(OnFinished), this);
    g_signal_connect(download, "failed", G_CALLBACK(OnFailed), this);
    active_.push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
    OnReceivedData(download, 0, this);
}

void Downloads::SayRefused(const char* uri, WebKitURIResponse* response)
{
    const char* suggested = response ? webkit_uri_response_get_suggested_filename(response) : nullptr;
    g_autoptr(GUri) parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    const char* named = suggested && *suggested ? suggested : parsed ? g_uri_get_path(parsed) : nullptr;
    Say(Messages::NotSaved(SafeFileName(named)).OneLine(), false);
}

gboolean Downloads::OnDecideDestination(WebKitDownload* download, gchar* suggested, Downloads* downloads)
{
    const std::string folder = DownloadFolder();
    g_mkdir_with_parents(folder.c_str(), 0755);
    const std::string name = SafeFileName(suggested);
    const std::string path = FreePath(folder, name);
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    g_autofree gchar* shown = g_path_get_basename(path.c_str());
    g_object_set_data_full(G_OBJECT(download), NameKey, g_strdup(shown), g_free);
    webkit_download_set_allow_overwrite(download, FALSE);  // a file put there meanwhile stays
    webkit_download_set_destination(download, uri);
    downloads->SayProgress();
    return TRUE;
}

void Downloads::OnCreatedDestination(WebKitDownload* download, gchar* destination, Downloads* downloads)
{
    g_object_set_data_full(G_OBJECT(download), CreatedKey, g_filename_from_uri(destination, nullptr, nullptr), g_free);
    downloads->journal_.Write(downloads->OnTheirWay());
}

// The server sent more: its silence counts from now.
void Downloads::OnReceivedData(WebKitDownload* download, guint64, Downloads* downloads)
{
    downloads->heardAt_ = g_get_monotonic_time();
    if (!downloads->silence_)
        downloads->silence_ = g_timeout_add_seconds(AnswerLimitS, OnSilence, downloads);
    if (download == downloads->active_.back())
        downloads->SayProgress();
}

gboolean Downloads::OnSilence(gpointer data)
{
    Downloads& downloads = *static_cast<Downloads*>(data);
    downloads.silence_ = 0;
    if (downloads.active_.empty())
        return G_SOURCE_REMOVE;
    const gint64 silentFor = g_get_monotonic_time() - downloads.heardAt_, limit = gint64(AnswerLimitS) * G_USEC_PER_SEC;
    // Heard from since: wait out the rest of the limit from then.
    if (silentFor < limit)
        downloads.silence_ = g_timeout_add(guint((limit - silentFor) / 1000) + 1, OnSilence, data);
    else
        downloads.Say(Messages::DownloadSilent(NameOf(downloads.active_.back()), AnswerLimitS).OneLine(), false);
    return G_SOURCE_REMOVE;
}

void Downloads::OnFinished(WebKitDownload* download, Downloads* downloads)
{
    // "finished" follows "failed" too.
    auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), CreatedKey));
    if (!path) {
        downloads->Forget(download);
        return;
    }
    // Cut off before all its server announced had come, where the engine sees no fault.
    const guint64 announced = AnnouncedLength(download);
    if (announced && webkit_download_get_received_data_length(download) < announced) {
        downloads->Fail(download, false);
        return;
    }
    GStatBuf file;
    if (g_stat(path, &file) == 0)
        g_chmod(path, file.st_mode & 0666);  // never a program to run
    g_autofree gchar* folder = g_path_get_dirname(path);
    downloads->folder_ = folder;
    const std::string name = NameOf(download);
    downloads->Forget(download);
    downloads->Say(Messages::Downloaded(name).OneLine(), true);
}

void Downloads::OnFailed(WebKitDownload* download, GError* error, Downloads* downloads)
{
    downloads->Fail(download, g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER));
}

void Downloads::Fail(WebKitDownload* download, bool cancelled)
{
    // Nothing half-written is left; the file was made for this download.
    if (auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), CreatedKey)))
        g_unlink(path);
    const std::string name = NameOf(download);
    Forget(download);
    Say((cancelled ? Messages::DownloadCancelled(name) : Messages::NotDownloaded(name)).OneLine(), false);
}

void Downloads::Forget(WebKitDownload* download)
{
    g_signal_handlers_disconnect_by_data(download, this);
    active_.erase(std::remove(active_.begin(), active_.end(), download), active_.end());
    g_object_unref(download);
    journal_.Write(OnTheirWay());
}

std::vector<std::string> Downloads::OnTheirWay() const
{
    std::vector<std::string> paths;
    for (WebKitDownload* download : active_)
        if (auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), CreatedKey)))
            paths.emplace_back(path);
    return paths;
}

// The engine says each was cancelled (OnFailed) once it has stopped it.
void Downloads::CancelAll()
{
    for (WebKitDownload* download : std::vector<WebKitDownload*>(active_))
        webkit_download_cancel(download);
}

void Downloads::SayProgress()
{
    WebKitDownload* download = active_.back();
    if (!*NameOf(download))
        return;  // its name is not yet known
    g_autofree gchar* come = g_format_size(webkit_download_get_received_data_length(download));
    const guint64 announced = AnnouncedLength(download);
    g_autofree gchar* whole = announced ? g_format_size(announced) : nullptr;
    Say(Messages::Downloading(NameOf(download)).OneLine() + "  " + come + (whole ? std::string(" / ") + whole : ""), false);
}

void Downloads::OpenFolder()
{
    g_autofree gchar* uri = g_filename_to_uri(folder_.c_str(), nullptr, nullptr);
    GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gtk_widget_get_display(bar_));
    gdk_app_launch_context_set_timestamp(launch, gtk_get_current_event_time());
    g_autoptr(GError) error = nullptr;
    if (!uri || !g_app_info_launch_default_for_uri(uri, G_APP_LAUNCH_CONTEXT(launch), &error))
        g_printerr("%s: cannot open %s: %s\n", g_get_prgname(), folder_.c_str(), error ? error->message : "not a folder");
    g_object_unref(launch);
}

void Downloads::OnBarResponse(GtkInfoBar* bar, gint response, Downloads* downloads)
{
    if (response == OpenFolderResponse)
        downloads->OpenFolder();
    else if (!downloads->active_.empty())  // Cancel, or × while a file is on its way
        downloads->CancelAll();
    else
        gtk_widget_hide(GTK_WIDGET(bar));
}

void Downloads::OnBarDestroyed(GtkWidget*, Downloads* downloads)
{
    downloads->bar_ = downloads->open_ = downloads->cancel_ = nullptr;
}

void Downloads::Say(const std::string& text, bool done)
{
    GtkOverlay* pane = PaneOverlay(view_);
    if (!pane)
        return;
    if (!bar_) {
        // Above the page where the window has room for it, over the page where not.
        GtkOverlay* window = WindowOverlay(view_);
        bar_ = NewPaneBar(window, "download-bar", GTK_MESSAGE_INFO);
        if (window != pane) {
            SetPanePart(bar_, pane);
            g_signal_connect_object(window, "get-child-position", G_CALLBACK(PlaceBar), bar_, G_CONNECT_DEFAULT);
        }
        // One compact line (pane.css), which fits between 进入 and the page:
        // its buttons beside its text, none in a box of the bar's own, which
        // keeps them taller.
        GtkWidget* line = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_));
        gtk_container_set_border_width(GTK_CONTAINER(line), 0);
        gtk_widget_set_hexpand(GTK_WIDGET(PaneBarLabel(bar_)), TRUE);
        GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU);
        gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
        gtk_widget_set_tooltip_text(close, Messages::Close.OneLine().c_str());
        atk_object_set_name(gtk_widget_get_accessible(close), Messages::Close.OneLine().c_str());
        open_ = gtk_button_new_with_label(Messages::OpenFolder.OneLine().c_str());
        cancel_ = gtk_button_new_with_label(Messages::Cancel.OneLine().c_str());
        for (const auto& [button, response] : {std::pair{close, int(GTK_RESPONSE_CLOSE)}, std::pair{cancel_, int(CancelResponse)},
                                               std::pair{open_, int(OpenFolderResponse)}}) {
            g_object_set_data(G_OBJECT(button), "korvane-response", GINT_TO_POINTER(response));
            g_signal_connect(button, "clicked", G_CALLBACK(OnBarButtonClicked), bar_);
            gtk_box_pack_end(GTK_BOX(line), button, FALSE, FALSE, 0);
            gtk_widget_show(button);
        }
        g_signal_connect(bar_, "response", G_CALLBACK(OnBarResponse), this);
        g_signal_connect(bar_, "destroy", G_CALLBACK(OnBarDestroyed), this);
    }
    gtk_label_set_text(PaneBarLabel(bar_), text.c_str());
    gtk_widget_set_visible(open_, done);
    gtk_widget_set_visible(cancel_, !active_.empty());
    gtk_widget_show(bar_);
}
