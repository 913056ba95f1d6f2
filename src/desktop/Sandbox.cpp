#include "Sandbox.h"

#include <cstring>

namespace {

// Where Debian's engine runs bubblewrap and the D-Bus proxy from.
constexpr char Bubblewrap[] = "/usr/bin/bwrap";
constexpr char DBusProxy[] = "/usr/bin/xdg-dbus-proxy";

bool TurnedOffByTheUser()
{
    const char* off = g_getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
    return off && std::strcmp(off, "0") != 0;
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
    if (!check_)
        return failure_;
    g_autofree char* said = nullptr;
    g_autoptr(GError) error = nullptr;
    if (!g_subprocess_communicate_utf8(check_, nullptr, nullptr, nullptr, &said, &error))
        return error->message;
    std::string problem;
    if (!g_subprocess_get_successful(check_)) {
        problem = said ? g_strstrip(said) : "";
        if (problem.empty())
            problem = std::string(Bubblewrap) + " ended with status " +
                      std::to_string(g_subprocess_get_if_exited(check_) ? g_subprocess_get_exit_status(check_)
                                                                         : 128 + g_subprocess_get_term_sig(check_));
    }
    return problem;
}

void SaySandboxProblem(const std::string& problem)
{
    g_autofree gchar* line = g_strdelimit(g_strdup(problem.c_str()), "\n", ' ');
    g_printerr("%s: the web engine's sandbox cannot start, so no page is shown: %s\n", g_get_prgname(), line);
}

GtkWidget* NewNoPagesNotice(const std::string& text)
{
    GtkWidget* notice = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(notice), TRUE);
    gtk_label_set_selectable(GTK_LABEL(notice), TRUE);
    gtk_label_set_xalign(GTK_LABEL(notice), 0);
    gtk_label_set_yalign(GTK_LABEL(notice), 0);
    g_object_set(notice, "margin", 24, nullptr);
    return notice;
}
