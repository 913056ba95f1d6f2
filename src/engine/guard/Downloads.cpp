#include "Downloads.h"

#include <algorithm>

#include <glib/gstdio.h>
#include <sys/stat.h>

#include "Messages.h"
#include "NoticePage.h"
#include "PaneOverlay.h"

namespace {

constexpr char CreatedKey[] = "korvane-created";  // the file a download made, while it is not done
constexpr char NameKey[] = "korvane-name";        // the name it is saved under
constexpr gint OpenFolderResponse = 1;            // the bar's button

// The user's download folder.
std::string DownloadFolder()
{
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
        return folder;
    g_autofree gchar* folder = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
    return folder;
}

const char* NameOf(WebKitDownload* download)
{
    const char* name = static_cast<const char*>(g_object_get_data(G_OBJECT(download), NameKey));
    return name ? name : "";
}

} // namespace

std::string SafeFileName(const char* suggested)
{
    std::string name;
    const char* text = suggested ? suggested : "";
    // Its last part: no folder of the page's choosing.
    for (const char* at = text; *at; ++at)
        if (*at == '/' || *at == '\\')
            text = at + 1;
    for (const char* at = text; *at;) {
        const char* next = g_utf8_find_next_char(at, nullptr);
        const gunichar c = g_utf8_get_char_validated(at, next - at);
        // Nothing unseen, nothing that reorders the name as it is shown, no leading dot.
        const bool shown = c != gunichar(-1) && c != gunichar(-2) && !g_unichar_iscntrl(c) && !ReordersText(c);
        if (shown && !(c == '.' && name.empty()))
            name.append(at, next);
        else if (!shown)
            name += '_';
        at = next;
    }
    return name.find_first_not_of("_ ") == std::string::npos ? "download" : name;
}

std::string FreePath(const std::string& folder, const std::string& name)
{
    const std::string::size_type dot = name.rfind('.');
    const bool extension = dot != std::string::npos && dot > 0;
    const std::string stem = extension ? name.substr(0, dot) : name, ending = extension ? name.substr(dot) : "";
    for (int copy = 0;; ++copy) {
        const std::string tried = copy ? stem + " (" + std::to_string(copy) + ")" + ending : name;
        g_autofree gchar* path = g_build_filename(folder.c_str(), tried.c_str(), nullptr);
        if (!g_file_test(path, G_FILE_TEST_EXISTS) && !g_file_test(path, G_FILE_TEST_IS_SYMLINK))
            return path;
    }
}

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
    if (bar_)
        gtk_widget_destroy(bar_);
}

void Downloads::Save(WebKitDownload* download)
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), this);
    g_signal_connect(download, "created-destination", G_CALLBACK(OnCreatedDestination), this);
    g_signal_connect(download, "finished", G_CALLBACK(OnFinished), this);
    g_signal_connect(download, "failed", G_CALLBACK(OnFailed), this);
    active_.push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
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
    downloads->Say(Messages::Downloading(shown).OneLine(), false);
    return TRUE;
}

void Downloads::OnCreatedDestination(WebKitDownload* download, gchar* destination, Downloads*)
{
    g_object_set_data_full(G_OBJECT(download), CreatedKey, g_filename_from_uri(destination, nullptr, nullptr), g_free);
}

void Downloads::OnFinished(WebKitDownload* download, Downloads* downloads)
{
    // "finished" follows "failed" too.
    if (auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), CreatedKey))) {
        GStatBuf file;
        if (g_stat(path, &file) == 0)
            g_chmod(path, file.st_mode & 0666);  // never a program to run
        g_autofree gchar* folder = g_path_get_dirname(path);
        downloads->folder_ = folder;
        downloads->Say(Messages::Downloaded(NameOf(download)).OneLine(), true);
    }
    downloads->Forget(download);
}

void Downloads::OnFailed(WebKitDownload* download, GError*, Downloads* downloads)
{
    // Nothing half-written is left; the file was made for this download.
    if (auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), CreatedKey)))
        g_unlink(path);
    g_object_set_data(G_OBJECT(download), CreatedKey, nullptr);
    downloads->Say(Messages::NotDownloaded(NameOf(download)).OneLine(), false);
    downloads->Forget(download);
}

void Downloads::Forget(WebKitDownload* download)
{
    g_signal_handlers_disconnect_by_data(download, this);
    active_.erase(std::remove(active_.begin(), active_.end(), download), active_.end());
    g_object_unref(download);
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
    else
        gtk_widget_hide(GTK_WIDGET(bar));
}

void Downloads::OnBarDestroyed(GtkWidget*, Downloads* downloads)
{
    downloads->bar_ = downloads->open_ = nullptr;
}

void Downloads::Say(const std::string& text, bool done)
{
    GtkOverlay* pane = PaneOverlay(view_);
    if (!pane)
        return;
    if (!bar_) {
        bar_ = NewPaneBar(pane, "download-bar", GTK_MESSAGE_INFO);
        gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), TRUE);
        open_ = gtk_info_bar_add_button(GTK_INFO_BAR(bar_), Messages::OpenFolder.OneLine().c_str(), OpenFolderResponse);
        g_signal_connect(bar_, "response", G_CALLBACK(OnBarResponse), this);
        g_signal_connect(bar_, "destroy", G_CALLBACK(OnBarDestroyed), this);
    }
    gtk_label_set_text(PaneBarLabel(bar_), text.c_str());
    gtk_widget_set_visible(open_, done);
    gtk_widget_show(bar_);
}
