/*
 * Finds out whether page processes can start, and words the reason when they cannot. SandboxCheck
 * starts a trial run of bubblewrap in its constructor and collects the result in Problem, so other
 * work can go on in between. PageProcessProblem looks at the runtime folder and the display's
 * socket, and NoPagesForRoot at the user the program runs as. The first two answer with text,
 * empty where nothing is wrong; the Say functions print such text to standard error.
 */
#include "Sandbox.h"

#include <cstring>

#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace {

// Where Debian's engine runs bubblewrap and the D-Bus proxy from.
constexpr char Bubblewrap[] = "/usr/bin/bwrap";
constexpr char DBusProxy[] = "/usr/bin/xdg-dbus-proxy";
constexpr char PagesAsRoot[] = "KORVANE_PAGES_AS_ROOT";

// Whether the environment variable `name` is set to anything but 0.
bool Set(const char* name)
{
    const char* value = g_getenv(name);
    return value && std::strcmp(value, "0") != 0;
}

bool TurnedOffByTheUser()
{
    return Set("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
}

} // namespace

SandboxCheck::SandboxCheck()
{
    if (TurnedOffByTheUser())
        return;
    // The namespaces the engine asks for, around the proxy it starts in one.
    const char* const argv[] = {Bubblewrap, "--die-with-parent", "--unshare-pid", "--unshare-uts", "--unshare-net",
                                "--unshare-ipc", "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "--",
                                DBusProxy, "--version", nullptr};
    g_autoptr(GError) error = nullptr;
    // Returns once the child is started, without waiting for it to end. Only standard error is
    // piped, as that is what Problem passes on; the proxy's version text is discarded.
    check_ = g_subprocess_newv(argv, GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
                               &error);
    if (!check_)
        failure_ = error->message;
}

SandboxCheck::~SandboxCheck()
{
    g_clear_object(&check_);
}

std::string SandboxCheck::Problem()
{
    // Without a child there is either the start error from the constructor or, with the sandbox
    // turned off, nothing to report.
    if (!check_)
        return failure_;
    g_autofree char* said = nullptr;
    g_autoptr(GError) error = nullptr;
    if (!g_subprocess_communicate_utf8(check_, nullptr, nullptr, nullptr, &said, &error))
        return error->message;
    std::string problem;
    if (!g_subprocess_get_successful(check_)) {
        problem = said ? g_strstrip(said) : "";
        // A child that fails silently still gets a reason: its exit status, or 128 plus the
        // signal, so one killed by signal 9 gives 137.
        if (problem.empty())
            problem = std::string(Bubblewrap) + " ended with status " +
                      std::to_string(g_subprocess_get_if_exited(check_) ? g_subprocess_get_exit_status(check_)
                                                                         : 128 + g_subprocess_get_term_sig(check_));
    }
    return problem;
}

std::string PageProcessProblem()
{
    if (TurnedOffByTheUser())
        return {};
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && !g_file_test(runtime, G_FILE_TEST_IS_DIR))
        return std::string("the runtime folder ") + runtime + " (XDG_RUNTIME_DIR) has gone";
    GdkDisplay* display = gdk_display_get_default();
    std::string socket;
#ifdef GDK_WINDOWING_X11
    // A local display (":N"): a page process, which has no network (nor an
    // abstract socket, which is the network's), reaches it only through the
    // file that the sandbox binds.
    const char* name = display && GDK_IS_X11_DISPLAY(display) ? gdk_display_get_name(display) : nullptr;
    // Only the display number counts: ":1.0" parses to 1 and gives /tmp/.X11-unix/X1. A name with
    // a host before the colon leaves the path empty, which skips the socket test below.
    if (name && name[0] == ':' && g_ascii_isdigit(name[1]))
        socket = "/tmp/.X11-unix/X" + std::to_string(g_ascii_strtoull(name + 1, nullptr, 10));
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (display && GDK_IS_WAYLAND_DISPLAY(display)) {
        const char* named = g_getenv("WAYLAND_DISPLAY");
        // A relative name is taken from the runtime folder: "wayland-0" under /run/user/1000
        // becomes /run/user/1000/wayland-0.
        socket = named && *named ? named : "wayland-0";
        if (!g_path_is_absolute(socket.c_str()))
            socket = std::string(runtime ? runtime : "") + "/" + socket;
    }
#endif
    GStatBuf found;
    if (!socket.empty() && (g_stat(socket.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode)))
        return "the display's socket file " + socket + " has gone, through which page processes reach the display";
    return {};
}

namespace {

void SayNoPages(const char* because, const std::string& problem)
{
    // A cause of several lines is joined with spaces, so that each report stays on one line.
    g_autofree gchar* line = g_strdelimit(g_strdup(problem.c_str()), "\n", ' ');
    g_printerr("%s: %s, so no page is shown: %s\n", g_get_prgname(), because, line);
}

} // namespace

void SaySandboxProblem(const std::string& problem)
{
    SayNoPages("the web engine's sandbox cannot start", problem);
}

void SayPageProcessProblem(const std::string& problem)
{
    SayNoPages("a page's process cannot start", problem);
}

bool NoPagesForRoot()
{
    // The effective user counts, not the one who started the program. Setting the variable to 0 is
    // the same as leaving it unset.
    return geteuid() == 0 && !Set(PagesAsRoot);
}

void SayRootProblem()
{
    SayNoPages("the program runs as root",
               std::string("a page's process would keep root's files and capabilities (") + PagesAsRoot +
                   "=1 shows pages to root)");
}

GtkWidget* NewNoPagesNotice(const std::string& text)
{
    // The text is not read as markup, so a '<' or '&' in a cause shows as it is.
    GtkWidget* notice = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(notice), TRUE);
    gtk_label_set_selectable(GTK_LABEL(notice), TRUE);
    gtk_label_set_xalign(GTK_LABEL(notice), 0);
    gtk_label_set_yalign(GTK_LABEL(notice), 0);
    g_object_set(notice, "margin", 24, nullptr);
    return notice;
}
