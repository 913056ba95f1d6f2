#include "DownloadFiles.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EngineEnvironment.h"
#include "NoticePage.h"

namespace {

// Where the journals of what is on its way are kept, one file for each pane:
// in the program's data folder, out of the page processes' sight (their
// sandbox shows them the program's cache folder), as what it names is removed.
std::string JournalFolder()
{
    return ProgramFolder(g_get_user_data_dir()) + "/downloads";
}

// The engine writes a file here until it has come, and then renames it.
std::string PartialOf(const char* path)
{
    return std::string(path) + ".wkdownload";
}

} // namespace

std::string DownloadFolder()
{
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
        return folder;
    g_autofree gchar* folder = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
    return folder;
}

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
    // File systems take names of 255 bytes at most, and the engine writes a
    // file under its name and ".wkdownload" until it has come: a longer one
    // loses the end of its stem, at a character's edge, and keeps its extension.
    constexpr std::string::size_type NameMax = 255 - std::char_traits<char>::length(".wkdownload"), ExtensionMax = 32;
    const std::string::size_type dot = name.rfind('.');
    const bool extension = dot != std::string::npos && dot > 0 && name.size() - dot <= ExtensionMax;
    const std::string stem = extension ? name.substr(0, dot) : name, ending = extension ? name.substr(dot) : "";
    for (int copy = 0;; ++copy) {
        const std::string mark = copy ? " (" + std::to_string(copy) + ")" : "";
        std::string::size_type kept = std::min(stem.size(), NameMax - mark.size() - ending.size());
        while (kept > 0 && kept < stem.size() && (stem[kept] & 0xC0) == 0x80)
            --kept;
        const std::string tried = stem.substr(0, kept) + mark + ending;
        g_autofree gchar* path = g_build_filename(folder.c_str(), tried.c_str(), nullptr);
        if (!g_file_test(path, G_FILE_TEST_EXISTS) && !g_file_test(path, G_FILE_TEST_IS_SYMLINK))
            return path;
    }
}

DownloadJournal::~DownloadJournal()
{
    if (file_ >= 0) {
        g_unlink(path_.c_str());
        close(file_);
    }
}

void DownloadJournal::Write(const std::vector<std::string>& paths)
{
    // Each path ended by a NUL.
    std::string written;
    for (const std::string& path : paths)
        written.append(path.c_str(), path.size() + 1);
    if (file_ < 0 && written.empty())
        return;
    if (file_ < 0) {
        const std::string folder = JournalFolder();
        g_mkdir_with_parents(folder.c_str(), 0700);
        std::string path = folder + "/XXXXXX";
        file_ = g_mkstemp_full(path.data(), O_RDWR | O_CLOEXEC, 0600);
        if (file_ < 0 || flock(file_, LOCK_EX) != 0) {
            g_printerr("%s: cannot keep a journal of the downloads in %s: %s\n", g_get_prgname(), folder.c_str(),
                       g_strerror(errno));
            if (file_ >= 0)
                close(file_);
            file_ = -1;
            return;
        }
        path_ = path;
    }
    if (ftruncate(file_, 0) != 0 || pwrite(file_, written.data(), written.size(), 0) != ssize_t(written.size()))
        g_printerr("%s: cannot write the journal of the downloads %s: %s\n", g_get_prgname(), path_.c_str(),
                   g_strerror(errno));
}

void RemoveHalfWrittenDownloads()
{
    const std::string folder = JournalFolder();
    g_autoptr(GDir) journals = g_dir_open(folder.c_str(), 0, nullptr);
    int removed = 0;
    std::string where;
    while (const char* name = journals ? g_dir_read_name(journals) : nullptr) {
        g_autofree gchar* journal = g_build_filename(folder.c_str(), name, nullptr);
        const int file = open(journal, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (file < 0)
            continue;
        // Locked by a run that is still going.
        if (flock(file, LOCK_EX | LOCK_NB) == 0) {
            g_autofree gchar* text = nullptr;
            gsize size = 0;
            g_file_get_contents(journal, &text, &size, nullptr);
            for (gsize at = 0; text && at < size; at += std::char_traits<char>::length(text + at) + 1) {
                const char* path = text + at;
                GStatBuf found;
                // The file under the page's name stays empty until it has come.
                if (g_lstat(path, &found) == 0 && S_ISREG(found.st_mode) && found.st_size == 0 && g_unlink(path) == 0)
                    ++removed;
                if (g_unlink(PartialOf(path).c_str()) == 0)
                    ++removed;
                g_autofree gchar* in = g_path_get_dirname(path);
                where = in;
            }
            g_unlink(journal);
        }
        close(file);
    }
    if (removed)
        g_printerr("%s: removed %d half-written files that an earlier run left in %s\n", g_get_prgname(), removed,
                   where.c_str());
}
