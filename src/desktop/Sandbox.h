#pragma once

#include <string>

#include <gtk/gtk.h>

// The web engine runs every page's process in a sandbox that bubblewrap makes:
// namespaces of its own (mounts, processes, network), a system-call filter and
// no new privileges, reached through a D-Bus proxy. Where bubblewrap cannot
// make one (user namespaces not allowed, or no more of them, bubblewrap or the
// proxy missing), the engine ends the whole program as soon as it starts a
// page's process. So bubblewrap is asked first, for a sandbox like the
// engine's: by the program before the first page (and where it cannot start,
// no page is shown at all: never one unconfined), and by the pane before each
// new page process after it.
//
// The engine's own switch, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS, set to
// anything but 0, turns the sandbox off; that is the user's choice, and then
// nothing is asked.
class SandboxCheck {
public:
    // Starts asking, and returns at once.
    SandboxCheck();
    ~SandboxCheck();
    SandboxCheck(const SandboxCheck&) = delete;
    SandboxCheck& operator=(const SandboxCheck&) = delete;

    // Waits for the answer: empty when the sandbox can start (or is turned
    // off), otherwise bubblewrap's own message.
    std::string Problem();

private:
    GSubprocess* check_ = nullptr;
    std::string failure_;  // starting the check failed
};

// What a page process needs of the desktop, which is missing: the sandbox
// binds the display's socket file and the user's runtime folder for it
// (bubblewrap stops where a folder it binds has gone, and a page process
// without its display ends as it starts), and the engine ends the whole
// program when a page process ends as it starts. Empty where all is there,
// or where the sandbox is turned off. On the main thread: it reads the
// toolkit's display.
std::string PageProcessProblem();

// Whether no page is shown because the program runs as root. Bubblewrap
// makes no user namespace for root: a page process of root's would keep
// root's user, and with it root's files (/etc/shadow among them), and root's
// capabilities, CAP_SYS_ADMIN among them (no new privileges, the engine's
// system-call filter and its namespaces are all that bound it).
// KORVANE_PAGES_AS_ROOT, set to anything but 0, shows pages to root all the
// same; that is the user's choice.
bool NoPagesForRoot();

// Say on standard error, on one line, that no page is shown because the
// sandbox cannot start, because a page process cannot (PageProcessProblem),
// or because the program runs as root, and why (`problem`).
void SaySandboxProblem(const std::string& problem);
void SayPageProcessProblem(const std::string& problem);
void SayRootProblem();

// The pane's notice that no page is shown, and why (`text`): for the program,
// in place of the view, and for the pane, over the page.
GtkWidget* NewNoPagesNotice(const std::string& text);
