/*
 * Works out the program's per-user folders, creates them and sets environment defaults for the
 * engine and its libraries. The folder paths all start from ProgramFolder, and MakeProgramFolders
 * is what creates them. SetEngineEnvironment only names paths, and asks HasRenderNode about the
 * renderer.
 */
#include "EngineEnvironment.h"

#include <cerrno>

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

std::string ProgramFolder(const char* base)
{
    const char* name = g_get_prgname();
    g_autofree gchar* path = g_build_filename(base, name ? name : "korvane", nullptr);
    return path;
}

std::string SitesCacheFolder()
{
    return ProgramFolder(g_get_user_cache_dir()) + "-sites";
}

std::string MakeProgramFolders()
{
    for (const std::string& folder :
         {ProgramFolder(g_get_user_data_dir()), ProgramFolder(g_get_user_cache_dir()), SitesCacheFolder()}) {
        // g_mkdir_with_parents leaves the mode of an existing folder alone, so g_chmod narrows it
        // to the owner. The first failure ends the loop, and later folders are not tried.
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 || g_chmod(folder.c_str(), 0700) != 0 ||
            g_access(folder.c_str(), W_OK | X_OK) != 0)
            return folder + ": " + g_strerror(errno);
    }
    return {};
}

bool HasRenderNode()
{
    static const bool found = [] {  // looked up once: every view draws the same way
        GDir* devices = g_dir_open("/dev/dri", 0, nullptr);
        // A missing or unreadable folder counts as no render node.
        if (!devices)
            return false;
        bool any = false;
        while (const char* name = g_dir_read_name(devices))
            any = any || g_str_has_prefix(name, "renderD");
        g_dir_close(devices);
        return any;
    }();
    return found;
}

void SetEngineEnvironment()
{
    // Only the names: the engine makes the folder before either library runs.
    const std::string cache = ProgramFolder(g_get_user_cache_dir());
    g_setenv("GST_REGISTRY", (cache + "/gstreamer-registry.bin").c_str(), FALSE);
    g_setenv("MESA_SHADER_CACHE_DIR", (cache + "/mesa").c_str(), FALSE);
    if (!HasRenderNode())
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}
