#include "SiteBytes.h"

#include <filesystem>
#include <system_error>

#include <glib.h>

namespace {

// The folders, under the base data folder, where the engine keeps what sites
// store, and how deep below each a site's own folder lies.
struct Kept {
    const char* folder;
    int depth;
};
constexpr Kept KeptBySites[] = {{"databases/indexeddb/v1", 1}, {"storage", 2}};

// Whether `name` is one of SQLite's journals, which hold what is on its way
// into a database: a page that writes 4 MiB at a time keeps several MiB
// there for a moment, and the engine counts it once it is in the database.
bool Journal(const std::string& name)
{
    for (const char* end : {"-wal", "-shm", "-journal"})
        if (g_str_has_suffix(name.c_str(), end))
            return true;
    return false;
}

} // namespace

std::vector<std::string> SitesFolders(const std::string& base)
{
    std::vector<std::string> folders;
    for (const Kept& kept : KeptBySites)
        folders.push_back(base + "/" + kept.folder);
    return folders;
}

std::string SiteFolder(const std::string& base, const std::string& path)
{
    for (const Kept& kept : KeptBySites) {
        const std::string root = base + "/" + kept.folder;
        if (path.compare(0, root.size() + 1, root + "/") != 0)
            continue;
        // The first `depth` names after the root.
        std::string::size_type end = root.size();
        for (int level = 0; level < kept.depth; ++level) {
            if (end == std::string::npos || end + 1 >= path.size())
                return {};
            end = path.find('/', end + 1);
        }
        return path.substr(0, end);
    }
    return {};
}

std::uintmax_t FolderBytes(const std::string& folder, std::map<std::string, std::uintmax_t>* byFolder)
{
    std::uintmax_t bytes = 0;
    std::error_code failed, gone;  // a file may go while it is counted
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, failed);
         !failed && entry != std::filesystem::recursive_directory_iterator(); entry.increment(failed))
        if (entry->is_regular_file(gone) && !Journal(entry->path().filename().string())) {
            const std::uintmax_t size = entry->file_size(gone);
            if (gone)
                continue;
            bytes += size;
            if (byFolder)
                (*byFolder)[entry->path().parent_path().string()] += size;
        }
    return bytes;
}

bool Under(const std::string& path, const std::string& folder)
{
    return path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0;
}

std::uintmax_t OwnBytes(const std::string& folder)
{
    std::uintmax_t bytes = 0;
    std::error_code failed, gone;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed))
        if (entry.is_regular_file(gone) && !Journal(entry.path().filename().string())) {
            const std::uintmax_t size = entry.file_size(gone);
            if (!gone)
                bytes += size;
        }
    return bytes;
}
