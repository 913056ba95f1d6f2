/*
 * Makes a temporary desktop folder, has the make-desktop script fill it, and points this process's
 * XDG variables at it. The log named in KORVANE_BROWSER_LOG is read again on each query, so a
 * result shows what had been written by then. The destructor removes the folder but leaves the
 * variables set.
 */
#include "RecordingBrowser.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <glib.h>

#include "Loop.h"

RecordingBrowser::RecordingBrowser()
{
    char pattern[] = "/tmp/korvane-desktop-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot create the desktop folders");
    folder_ = pattern;
    log_ = folder_ + "/opened.log";
    const std::string script = std::string(KORVANE_TEST_SUPPORT_DIR) + "/make-desktop";
    const char* argv[] = {script.c_str(), folder_.c_str(), nullptr};
    gint status = 0;
    // The exit status needs its own check: g_spawn_sync also succeeds when the script ran and
    // failed.
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
                      &status, nullptr) ||
        !g_spawn_check_wait_status(status, nullptr))
        throw std::runtime_error("cannot make the desktop folders");
    const auto data = std::filesystem::path(folder_) / "data";
    const auto config = std::filesystem::path(folder_) / "config";

    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder_ + "/cache").c_str(), 1);
    setenv("KORVANE_BROWSER_LOG", log_.c_str(), 1);
}

RecordingBrowser::~RecordingBrowser()
{
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

namespace {

std::vector<std::string> Lines(const std::string& file)
{
    // A log that does not exist yet reads as no lines.
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

std::vector<std::string> RecordingBrowser::Opened() const
{
    return Lines(log_);
}

std::vector<std::string> RecordingBrowser::StartupIds() const
{
    return Lines(log_ + ".startup");
}

bool RecordingBrowser::WaitForCount(std::size_t count) const
{
    return RunLoopUntil([&] { return Opened().size() >= count; });
}
