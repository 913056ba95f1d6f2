#include <cerrno>
#include <string>

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include "EngineEnvironment.h"
#include "WebEngineModule.h"

namespace {

// Whether `file` is damaged: not a database, or one that fails SQLite's own
// check. A database that is only busy (another run of the program holds it)
// or cannot be read is not.
bool Damaged(const std::string& file)
{
    sqlite3* store = nullptr;
    int status = sqlite3_open_v2(file.c_str(), &store, SQLITE_OPEN_READONLY, nullptr);
    bool sound = true;
    if (status == SQLITE_OK)
        status = sqlite3_exec(store, "PRAGMA quick_check", [](void* sound, int, char** values, char**) {
            *static_cast<bool*>(sound) = *static_cast<bool*>(sound) && values[0] && g_str_equal(values[0], "ok");
            return 0;
        }, &sound, nullptr);
    sqlite3_close(store);
    return status == SQLITE_NOTADB || status == SQLITE_CORRUPT || (status == SQLITE_OK && !sound);
}

} // namespace

char* korvane_heal_cookie_store()
{
    g_autofree gchar* file = g_build_filename(ProgramFolder(g_get_user_data_dir()).c_str(), "cookies.sqlite", nullptr);
    if (!g_file_test(file, G_FILE_TEST_IS_REGULAR) || !Damaged(file))
        return nullptr;
    g_autoptr(GDateTime) now = g_date_time_new_now_local();
    g_autofree gchar* stamp = g_date_time_format(now, "%Y-%m-%d-%H%M%S");
    g_autofree gchar* aside = g_strconcat(file, ".damaged-", stamp, nullptr);
    if (g_rename(file, aside) != 0)
        return g_strdup_printf("the stored cookies in %s are damaged and could not be moved aside (%s): they are not "
                               "kept in this run", file, g_strerror(errno));
    // SQLite's files beside it belong to the damaged one.
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        g_autofree gchar* from = g_strconcat(file, companion, nullptr);
        g_autofree gchar* to = g_strconcat(aside, companion, nullptr);
        if (g_file_test(from, G_FILE_TEST_EXISTS))
            g_rename(from, to);
    }
    return g_strdup_printf("the stored cookies were damaged; they are kept as %s, and new ones are stored", aside);
}
