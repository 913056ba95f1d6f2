#include "EngineLoader.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <cerrno>
#include <cstdarg>

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <dlfcn.h>

#include "Application.h"
#include "EngineEnvironment.h"
#include "Exception.h"
#include "Messages.h"
#include "Sandbox.h"
#include "StartSteps.h"
#include "WebEngineModule.h"

namespace {

using Logv = void (*)(const gchar*, GLogLevelFlags, const gchar*, va_list);
// Where the program's g_log hands each call on: the module's korvane_logv once
// it is loaded, GLib's own until then.
std::atomic<Logv> logv{g_logv};

struct Loader {
    enum class State { Unloaded, Loading, Ready, Failed } state = State::Unloaded;
    LoadedEngine engine{};
    unsigned last = 0;
    std::map<unsigned, std::function<void(const LoadedEngine&)>> waiting;  // in the order asked
};

// Never destroyed: panes owned by the application object, which outlives any
// function's static, cancel their wait at exit.
Loader& TheLoader()
{
    static Loader* const loader = new Loader;
    return *loader;
}

// The module's file, found from the program's own (KORVANE_MODULE_FROM_PROGRAM,
// set by the build, is the module's folder relative to the program's), never
// through a search path. Empty when the program's own file is not known.
std::string ModulePath()
{
    const std::string program = ExecutablePath();
    if (!g_path_is_absolute(program.c_str()))
        return {};
    g_autofree gchar* folder = g_path_get_dirname(program.c_str());
    g_autofree gchar* relative = g_build_filename(folder, KORVANE_MODULE_FROM_PROGRAM, WebEngineModule, nullptr);
    g_autofree gchar* path = g_canonicalize_filename(relative, nullptr);
    return path;
}

// Whether a library is preloaded into the program (LD_PRELOAD, or the
// system's /etc/ld.so.preload). Not asked under the address sanitizer.
[[maybe_unused]] bool Preloaded()
{
    const char* preload = g_getenv("LD_PRELOAD");
    if (preload && *preload)
        return true;
    g_autofree gchar* listed = nullptr;
    return g_file_get_contents("/etc/ld.so.preload", &listed, nullptr, nullptr) && *g_strstrip(listed);
}

// Maps the module and the engine's libraries, every symbol bound at once, so
// that a module that lacks one fails here, and the error box says so. The
// engine's libraries look their symbols up among themselves first
// (RTLD_DEEPBIND), where they find most of them at once, rather than after
// every library the program already holds, the toolkit's GL drivers among
// them: that takes mapping them from about 56 to 31 ms (bench/README.md). Not
// where a library is preloaded into the program, whose definitions (an
// allocator's above all) must hold for the engine too, nor under the address
// sanitizer, whose run-time refuses it.
void* OpenModule(const std::string& path)
{
    int flags = RTLD_NOW | RTLD_LOCAL;
#ifndef __SANITIZE_ADDRESS__
    if (!Preloaded())
        flags |= RTLD_DEEPBIND;
#endif
    g_debug("the engine's libraries look their symbols up %s", flags & RTLD_DEEPBIND
            ? "among themselves first" : "in the program's order");
    return dlopen(path.c_str(), flags);
}

// What the worker found: the module, or why it cannot be loaded, and whether
// the engine's sandbox can start.
struct Found {
    void* module = nullptr;
    std::string failure;
    std::string sandboxProblem;
    std::string folderProblem;
    std::string storeHealed;  // what was done to a damaged store of cookies
};

// On the worker thread: maps the module and the engine's libraries, while
// bubblewrap is asked beside it whether the sandbox can start; then has the
// module check the stored cookies before the engine opens them.
void LoadModule(GTask* task, gpointer, gpointer, GCancellable*)
{
    StartStep("module loading");
    auto* found = new Found;
    SandboxCheck sandbox;
    found->folderProblem = MakeProgramFolders();
    const std::string path = ModulePath();
    if (path.empty())
        found->failure = std::string(WebEngineModule) + ": the program's own file is unknown";
    else if (!(found->module = OpenModule(path)))
        found->failure = dlerror();
    StartStep("module opened");
    if (auto* healCookieStore = found->module ? reinterpret_cast<char* (*)()>(dlsym(found->module, "korvane_heal_cookie_store")) : nullptr)
        if (g_autofree char* healed = healCookieStore())
            found->storeHealed = healed;
    StartStep("cookie store checked");
    found->sandboxProblem = sandbox.Problem();
    StartStep("sandbox checked");
    g_task_return_pointer(task, found, [](gpointer found) { delete static_cast<Found*>(found); });
}

// In the main loop, once the worker is done.
void Loaded(GObject*, GAsyncResult* result, gpointer)
{
    StartStep("engine up");
    Loader& loader = TheLoader();
    const std::unique_ptr<Found> found(static_cast<Found*>(g_task_propagate_pointer(G_TASK(result), nullptr)));
    void* module = found->module;
    std::string failure = found->failure;
    if (module) {
        loader.engine.newView = reinterpret_cast<decltype(loader.engine.newView)>(dlsym(module, "korvane_web_view_new"));
        loader.engine.loadUri = reinterpret_cast<decltype(loader.engine.loadUri)>(dlsym(module, "korvane_web_view_load_uri"));
        const auto moduleLogv = reinterpret_cast<Logv>(dlsym(module, "korvane_logv"));
        if (!loader.engine.newView || !loader.engine.loadUri || !moduleLogv)
            failure = std::string(WebEngineModule) + ": not the web engine module";
        else
            logv = moduleLogv;
    }
    const auto waiting = std::exchange(loader.waiting, {});
    if (!failure.empty()) {
        // The pane cannot work without its engine, and the pane is all the
        // program does: the box alone says why, as when the window cannot be made.
        loader.state = Loader::State::Failed;
        g_autoptr(GList) windows = gtk_window_list_toplevels();
        g_list_foreach(windows, [](gpointer window, gpointer) { gtk_widget_hide(GTK_WIDGET(window)); }, nullptr);
        Application->ShowException(Messages::NoEngine.WithCause(failure));
        Application->Terminate();
        return;
    }
    if (!found->storeHealed.empty())
        g_printerr("%s: %s\n", g_get_prgname(), found->storeHealed.c_str());
    if (!found->folderProblem.empty()) {
        loader.engine.noPages = Messages::FolderUnusable(found->folderProblem).Paragraphs();
        g_printerr("%s: a folder of the program's cannot be used, so no page is shown: %s\n", g_get_prgname(),
                   found->folderProblem.c_str());
    } else if (NoPagesForRoot()) {
        loader.engine.noPages = Messages::RunsAsRoot.Paragraphs();
        SayRootProblem();
    } else if (!found->sandboxProblem.empty()) {
        loader.engine.noPages = Messages::NoSandbox(found->sandboxProblem).Paragraphs();
        SaySandboxProblem(found->sandboxProblem);
    } else if (const std::string problem = PageProcessProblem(); !problem.empty()) {
        loader.engine.noPages = Messages::PagesCannotStart(problem, false).Paragraphs();
        SayPageProcessProblem(problem);
    }
    loader.state = Loader::State::Ready;
    for (const auto& [number, up] : waiting)
        up(loader.engine);
}

} // namespace

unsigned WhenEngineUp(std::function<void(const LoadedEngine&)> up)
{
    Loader& loader = TheLoader();
    switch (loader.state) {
    case Loader::State::Ready:
        up(loader.engine);
        return 0;
    case Loader::State::Failed:
        return 0;
    case Loader::State::Unloaded: {
        // What can be found before the window is shown, cheaply: the module's
        // file. Without it the pane cannot be made, nor the window around it.
        const std::string module = ModulePath();
        if (!module.empty() && g_access(module.c_str(), R_OK) != 0)
            throw Exception(Messages::NoEngine.WithCause(module + ": " + g_strerror(errno)));
        // Once the loop has nothing more urgent to do: after the window is shown
        // and drawn. While the module is mapped the loader's lock is held, which
        // every new thread needs; started earlier, it would stall the toolkit's
        // own threads and the window with them.
        loader.state = Loader::State::Loading;
        g_idle_add_full(G_PRIORITY_LOW, [](gpointer) -> gboolean {
            GTask* task = g_task_new(nullptr, nullptr, Loaded, nullptr);
            g_task_run_in_thread(task, LoadModule);
            g_object_unref(task);
            return G_SOURCE_REMOVE;
        }, nullptr, nullptr);
        break;
    }
    case Loader::State::Loading:
        break;
    }
    loader.waiting.emplace(++loader.last, std::move(up));
    return loader.last;
}

void CancelWhenEngineUp(unsigned waiting)
{
    TheLoader().waiting.erase(waiting);
}

// GLib's g_log for the program and for what it loads. Where the engine's
// libraries look their symbols up in the program's order (a library preloaded
// into the program, or the address sanitizer), this is the g_log they call,
// and the module sees their fatal calls (korvane_logv in WebEngineModule.h);
// elsewhere they call the module's own.
extern "C" [[gnu::visibility("default")]] void g_log(const gchar* domain, GLogLevelFlags level, const gchar* format,
                                                     ...)
{
    va_list args;
    va_start(args, format);
    logv.load()(domain, level, format, args);
    va_end(args);
}
