#include "SandboxWatch.h"

#include "Messages.h"
#include "PaneOverlay.h"
#include "Sandbox.h"
#include "Site.h"
#include "StartSteps.h"

namespace {

// Bubblewrap's word that the sandbox starts holds for the next page process
// the engine starts, within a second: each start uses it up. For the program's
// one engine context.
constexpr gint64 StartsForUs = G_USEC_PER_SEC;
gint64 startsAt = 0;

void OnProcessStarting(WebKitWebContext*)
{
    startsAt = 0;
}

} // namespace

SandboxWatch::~SandboxWatch()
{
    // The notice goes with the pane.
    if (notice_)
        g_object_remove_weak_pointer(G_OBJECT(notice_), reinterpret_cast<gpointer*>(&notice_));
}

bool SandboxWatch::NewProcessFor(const char* uri) const
{
    // Before the first page, the program has asked.
    return !processUp_ || (!site_.empty() && site_ != SiteOfAddress(uri));
}

void SandboxWatch::OnCommitted(const char* uri)
{
    processUp_ = true;
    site_ = SiteOfAddress(uri);
}

bool SandboxWatch::Starts()
{
    static const gulong watching = g_signal_connect(webkit_web_view_get_context(view_), "initialize-web-extensions",
                                                    G_CALLBACK(OnProcessStarting), nullptr);
    (void)watching;
    if (startsAt && g_get_monotonic_time() - startsAt < StartsForUs) {
        HideNotice();
        return true;
    }
    std::string problem = SandboxCheck().Problem();
    StartStep("sandbox checked again");
    const bool sandbox = !problem.empty();
    if (!sandbox)
        problem = PageProcessProblem();
    if (!problem.empty()) {
        Refuse(problem, sandbox);
        return false;
    }
    startsAt = g_get_monotonic_time();
    HideNotice();
    return true;
}

void SandboxWatch::OnEndedAsItStarted(const std::string& cause)
{
    Refuse(cause, false);
}

void SandboxWatch::Refuse(const std::string& problem, bool sandbox)
{
    startsAt = 0;
    if (sandbox)
        SaySandboxProblem(problem);
    else
        SayPageProcessProblem(problem);
    ShowNotice((sandbox ? Messages::NoSandbox(problem) : Messages::PagesCannotStart(problem, true)).Paragraphs());
}

void SandboxWatch::ShowNotice(const std::string& text)
{
    GtkOverlay* pane = PaneOverlay(view_);
    if (!pane)
        return;
    if (!notice_) {
        notice_ = gtk_event_box_new();  // takes the clicks meant for the page under it
        gtk_widget_set_name(notice_, "sandbox-notice");
        gtk_container_add(GTK_CONTAINER(notice_), NewNoPagesNotice({}));
        gtk_overlay_add_overlay(pane, notice_);
        g_object_add_weak_pointer(G_OBJECT(notice_), reinterpret_cast<gpointer*>(&notice_));
        gtk_widget_show_all(notice_);
        // Nothing reaches the page meanwhile: no key could reload it in a process of its own.
        gtk_widget_set_sensitive(GTK_WIDGET(view_), FALSE);
    }
    gtk_label_set_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(notice_))), text.c_str());
}

void SandboxWatch::HideNotice()
{
    if (!notice_)
        return;
    GtkWidget* notice = notice_;
    g_object_remove_weak_pointer(G_OBJECT(notice_), reinterpret_cast<gpointer*>(&notice_));
    notice_ = nullptr;
    gtk_widget_destroy(notice);
    gtk_widget_set_sensitive(GTK_WIDGET(view_), TRUE);
}
