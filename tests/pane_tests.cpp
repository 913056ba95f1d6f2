// The web pane under faults and hostile input: new windows, a dying web
// process, unreachable and malformed addresses, downloads, and whatever can
// be typed or pasted into the address box.

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <signal.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include "Input.h"
#include "Loop.h"
#include "Pane.h"
#include "Stderr.h"
#include "TestEnvironment.h"
#include "Unit1.h"
#include "Application.h"
#include "EngineEnvironment.h"
#include "Messages.h"
#include "Shell.h"

using namespace std::chrono_literals;

namespace {

const std::string site = "http://127.0.0.1:" + std::to_string(TEST_PORT);

class PaneTest : public ShownWindow {
protected:
    WebKitWebView* View() { return form.CppWebBrowser1->View(); }

    // Loads `address` through the address box and 进入, as a user does.
    void Enter(const std::string& address)
    {
        form.Edit2->set_text(address);
        form.Button3->clicked();
    }

    // The view's overlay in the pane, where the page's own dialogs show.
    GtkWidget* Overlay() { return gtk_widget_get_parent(GTK_WIDGET(View())); }

    // The progress line over the page, once the pane has made it; else null.
    GtkWidget* ProgressLine()
    {
        GtkWidget* line = nullptr;
        gtk_container_forall(GTK_CONTAINER(Overlay()), [](GtkWidget* child, gpointer found) {
            if (GTK_IS_PROGRESS_BAR(child))
                *static_cast<GtkWidget**>(found) = child;
        }, &line);
        return line;
    }

    // How many dialogs show over the page: the page's own (in the overlay) and
    // the engine's requests for a password (the view's children).
    int DialogsShown()
    {
        int shown = PageDialog() != nullptr;
        gtk_container_forall(GTK_CONTAINER(View()), [](GtkWidget* child, gpointer count) {
            *static_cast<int*>(count) += gtk_widget_get_visible(child);
        }, &shown);
        return shown;
    }

    // The overlay over the whole window, where the page's own dialog shows.
    GtkWidget* WindowOverlay() { return gtk_bin_get_child(GTK_BIN(form.Window().gobj())); }

    // The page's own dialog, across the page's top edge, or null.
    GtkWidget* PageDialog() { return Drawn("page-dialog", WindowOverlay()); }
    GtkWidget* DownloadBar() { return Drawn("download-bar", WindowOverlay()); }

    // Opens the list of options of /honest/long-select with a click, and
    // returns its rows (a tree view) once they are laid out; null if it never
    // shows.
    GtkWidget* OpenLongOptionList()
    {
        const int painted = Site().Count("/painted/long-select");
        Enter(site + "/honest/long-select");
        if (!Site().WaitFor("/painted/long-select", painted + 1))
            return nullptr;
        Click(*Glib::wrap(GTK_WIDGET(View())), 1, 360, 70);
        GtkWidget* list = nullptr;
        const bool shown = RunLoopUntil([&] {
            GtkWidget* menu = Drawn("option-menu");
            list = menu ? gtk_bin_get_child(GTK_BIN(menu)) : nullptr;
            return list && gtk_widget_get_mapped(list) && gtk_widget_get_allocated_height(list) > 1;
        }, 5s);
        return shown ? list : nullptr;
    }

    // What the pane shows over the page under the name `name` (a dialog, an
    // option menu, a bar), in its overlay or in `overlay`, or null.
    GtkWidget* Drawn(const char* name, GtkWidget* overlay = nullptr)
    {
        struct Search {
            const char* name;
            GtkWidget* shown;
        } search{name, nullptr};
        gtk_container_forall(GTK_CONTAINER(overlay ? overlay : Overlay()), [](GtkWidget* child, gpointer data) {
            auto* search = static_cast<Search*>(data);
            if (gtk_widget_get_visible(child) && g_str_equal(gtk_widget_get_name(child), search->name))
                search->shown = child;
        }, &search);
        return search.shown;
    }

    std::string Title() { return webkit_web_view_get_title(View()) ? webkit_web_view_get_title(View()) : ""; }

    // The Cookie header of a new request to `origin`, loaded as the user's
    // address, or "(not requested)".
    std::string CookieSentTo(const std::string& origin)
    {
        const std::string check = "/check-cookie-" + std::to_string(Site().Requests().size());
        Enter(origin + check);
        EXPECT_TRUE(Site().WaitFor(check));
        // Loaded to the end before the next address: when a load to another
        // site is cut short while its new process takes over, the engine's
        // is-loading stays set through the next page, until the one after.
        EXPECT_TRUE(RunLoopUntil([&] { return Uri() == origin + check && !webkit_web_view_is_loading(View()); }));
        for (const auto& request : Site().Requests())
            if (request.target == check)
                return request.cookie;
        return "(not requested)";
    }

    std::string Uri() { return webkit_web_view_get_uri(View()) ? webkit_web_view_get_uri(View()) : ""; }

    // The text of the page the pane shows.
    std::string PageText() { return Evaluate("document.body.innerText"); }

    // What `script` gives in the page the pane shows, as text. Its answer
    // comes after every message that the page sent the pane before.
    std::string Evaluate(const char* script)
    {
        struct Answer {
            bool done = false;
            std::string text;
        } answer;
        webkit_web_view_evaluate_javascript(
            View(), script, -1, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                auto* answer = static_cast<Answer*>(data);
                if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
                    gchar* text = jsc_value_to_string(value);
                    answer->text = text;
                    g_free(text);
                    g_object_unref(value);
                }
                answer->done = true;
            },
            &answer);
        RunLoopUntil([&] { return answer.done; });
        return answer.text;
    }

};

// The engine's processes under this test program (with the engine's sandbox
// between them and it) whose name begins with `prefix` ("WebKitWebProces" for
// web content, "WebKit" for them all), and that have run for `minAge`.
std::vector<pid_t> EngineProcesses(const std::string& prefix = "WebKitWebProces", std::chrono::milliseconds minAge = {})
{
    struct Process {
        pid_t parent;
        std::string name;
        char state;
        unsigned long long started;  // in clock ticks since the machine started
    };
    std::map<pid_t, Process> all;
    DIR* proc = opendir("/proc");
    for (dirent* entry; (entry = readdir(proc));) {
        const pid_t pid = atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        Process process{0, line.substr(open + 1, close - open - 1), 0, 0};
        std::istringstream fields(line.substr(close + 2));
        fields >> process.state >> process.parent;
        std::string skipped;
        for (int field = 5; field < 22; ++field)  // to the 22nd, the start time
            fields >> skipped;
        fields >> process.started;
        all.emplace(pid, process);
    }
    closedir(proc);
    const auto under = [&](pid_t pid) {
        for (auto at = all.find(pid); at != all.end(); at = all.find(at->second.parent))
            if (at->second.parent == getpid())
                return true;
        return false;
    };
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    const auto age = [&](const Process& process) {
        return std::chrono::milliseconds(static_cast<long>(uptime * 1000 - process.started * 1000.0 / sysconf(_SC_CLK_TCK)));
    };
    std::vector<pid_t> found;
    for (const auto& [pid, process] : all)
        if (process.name.rfind(prefix, 0) == 0 && process.state != 'Z' && under(pid) && age(process) >= minAge)
            found.push_back(pid);
    return found;
}

long PssKilobytes(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Pss:", 0) == 0)
            return std::stol(line.substr(4));
    return 0;
}

// The proportional memory of this process and the engine's processes under it, in MiB.
long TreePssMiB()
{
    long total = PssKilobytes(getpid());
    for (pid_t pid : EngineProcesses("WebKit"))
        total += PssKilobytes(pid);
    return total / 1024;
}

TEST_F(PaneTest, PagesAskingForNewWindowsOpenThemInTheDesktopBrowserOnce)
{
    struct Case {
        const char* page;
        std::string asks;
        bool opens;
    };
    const Case cases[] = {
        {"/new-window", site + "/opened-by-link", true},
        {"/open-window", site + "/opened-by-script?x=1&y=2", true},
        {"/open-window", "about:blank", false},
        {"/open-window", "javascript:document.title='hijacked'", false},
        {"/new-window", "file:///etc/passwd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " asking for " + c.asks);
        gchar* escaped = g_uri_escape_string(c.asks.c_str(), nullptr, FALSE);
        const std::string page = site + c.page + "?to=" + escaped;
        g_free(escaped);
        Enter(page);
        ASSERT_TRUE(RunLoopUntil([&] { return Uri() == page && !webkit_web_view_is_loading(View()); }));
        RunLoopFor(300ms);

        const auto before = Browser().Opened().size();
        Click(*form.CppWebBrowser1, 1, 60, 40);  // the page's click target fills its top-left corner
        if (c.opens) {
            ASSERT_TRUE(Browser().WaitForCount(before + 1));
            EXPECT_EQ(Browser().Opened().back(), c.asks);
        }
        RunLoopFor(1s);
        EXPECT_EQ(Browser().Opened().size(), before + (c.opens ? 1 : 0)) << "opened once at most";
        EXPECT_EQ(Uri(), page) << "the pane keeps its page";
        EXPECT_STRNE(webkit_web_view_get_title(View()), "hijacked");
        EXPECT_FALSE(AnyWindowShownBut([&](GtkWidget* window) { return window == GTK_WIDGET(form.Window().gobj()); }))
            << "no window of the program's own was opened";
    }
}

// The names of the files in the desktop's download folder.
std::set<std::string> DownloadedFiles()
{
    std::set<std::string> names;
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator(Browser().DownloadFolder(), none))
        names.insert(entry.path().filename());
    return names;
}

// The controls in `widget` that show and take the keyboard focus, in order.
std::vector<GtkWidget*> Controls(GtkWidget* widget)
{
    std::vector<GtkWidget*> found;
    if (!gtk_widget_get_visible(widget))
        return found;
    if (gtk_widget_get_can_focus(widget) && (GTK_IS_ENTRY(widget) || GTK_IS_BUTTON(widget)))
        found.push_back(widget);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer found) {
            for (GtkWidget* control : Controls(child))
                static_cast<std::vector<GtkWidget*>*>(found)->push_back(control);
        }, &found);
    return found;
}

// All the text of the labels in `widget`.
std::string Text(GtkWidget* widget)
{
    std::string text = GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) + std::string("\n") : "";
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer text) {
            *static_cast<std::string*>(text) += Text(child);
        }, &text);
    return text;
}

// A press on a page gives a frame of another origin in it nothing: no new
// window, no file, whether the frame asks again and again or as the page's
// message comes on the press (which the engine hands on as the user's). A
// press on the frame's own button opens the frame's window, once.
TEST_F(PaneTest, APressCountsForTheFrameItLandedInNotForAnotherOrigin)
{
    const struct {
        const char* frame;
        const char* page;  // the page's own part of its address
    } cases[] = {
        {"desktop-loop", ""},
        {"on-message", "&post"},
    };
    for (const auto& framed : cases) {
        SCOPED_TRACE(framed.frame);
        g_autofree gchar* frame = g_uri_escape_string(
            ("http://localhost:" + std::to_string(TEST_PORT) + "/hostile/" + framed.frame).c_str(), nullptr, TRUE);
        Enter(site + "/button-frame?to=" + frame + framed.page);
        const std::string ready = std::string("/ready/") + framed.frame, called = std::string("/called/") + framed.frame;
        const int readies = Site().Count(ready);
        ASSERT_TRUE(Site().WaitFor(ready, readies + 1));
        ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Framed" && !webkit_web_view_is_loading(View()); }));
        const int before = Site().Count(called);
        const auto opened = Browser().Opened().size();
        const auto saved = DownloadedFiles();
        Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);  // the page's own button
        ASSERT_TRUE(Site().WaitFor(called, before + (framed.page[0] ? 1 : 6)));
        RunLoopFor(500ms);
        EXPECT_EQ(Browser().Opened().size(), opened) << "no new window";
        EXPECT_EQ(DownloadedFiles(), saved) << "no file";
    }

    const std::string other = "http://localhost:" + std::to_string(TEST_PORT);
    g_autofree gchar* popups = g_uri_escape_string((other + "/hostile/popups").c_str(), nullptr, TRUE);
    Enter(site + "/button-frame?to=" + popups);
    ASSERT_TRUE(Site().WaitFor("/ready/popups", Site().Count("/ready/popups") + 1));
    ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Framed" && !webkit_web_view_is_loading(View()); }));
    const auto opened = Browser().Opened().size();
    const int done = Site().Count("/done/popups");
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 275);  // the frame's click target, below the page's
    ASSERT_TRUE(Site().WaitFor("/done/popups", done + 1));
    EXPECT_TRUE(Browser().WaitForCount(opened + 1));
    RunLoopFor(300ms);
    EXPECT_EQ(Browser().Opened().size(), opened + 1) << "one window for one press";
    EXPECT_EQ(Browser().Opened().back(), other + "/opened?popup=0");
}

// A page's address that the desktop's browser cannot be started for (one of
// 200 KiB or 3 MiB is longer than a program can be handed, and is refused
// before anything is launched) is said in a bar over the page, cut to a
// readable length, never in a box: the window stays the user's, and the
// user's next address loads at once.
TEST_F(PaneTest, AnAddressTheBrowserCannotTakeIsSaidInABarNotABox)
{
    for (const int kib : {200, 3072}) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        const std::string page = site + "/open-long-window?kib=" + std::to_string(kib);
        Enter(page);
        ASSERT_TRUE(RunLoopUntil([&] { return Uri() == page && !webkit_web_view_is_loading(View()); }));
        RunLoopFor(300ms);
        const auto opened = Browser().Opened().size();
        Click(*form.CppWebBrowser1, 1, 60, 40);  // the page's click target fills its top-left corner
        const std::string address = site + "/long?" + std::string(kib * 1024, 'a');
        const std::string expected = Messages::NotHandedToBrowser.OneLine() + ": " + address.substr(0, 100) + "… (" +
                                     std::to_string(address.size()) + " characters): " +
                                     "longer than the 128 KiB a program can be handed";
        std::string said;
        EXPECT_TRUE(RunLoopUntil([&] {
            GtkWidget* bar = Drawn("not-opened-bar");
            said = bar ? Text(bar) : "";
            return said.find(expected) == 0;
        }, 10s)) << "the bar says: " << said;
        EXPECT_LT(said.size(), 600u);
        EXPECT_EQ(Browser().Opened().size(), opened);
        EXPECT_FALSE(AnyWindowShownBut([&](GtkWidget* window) { return window == GTK_WIDGET(form.Window().gobj()); }))
            << "no box";
        const std::string next = "/after-long-window-" + std::to_string(kib);
        const auto asked = std::chrono::steady_clock::now();
        Enter(site + next);
        ASSERT_TRUE(Site().WaitFor(next));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s) << "the user's next address at once";
    }
}

// A page's confirmation and prompt show over the page, with the page's origin,
// and the user's answer reaches the page: by keys where the user's click in the
// page gave the dialog the keyboard focus, or by the dialog's buttons.
TEST_F(PaneTest, APageDialogGivesThePageTheUsersAnswer)
{
    // The user's answer to one dialog: text typed, then a key, or a click on
    // one of its buttons, counted from the last (OK).
    struct Answer {
        std::string typed;
        unsigned key;
        int fromLast;
    };
    const struct {
        const char* how;
        Answer confirm, prompt;
        const char* title;  // what the page makes of the answers
    } cases[] = {
        {"Enter, typing", {"", GDK_KEY_Return, -1}, {"korvane", GDK_KEY_Return, -1}, R"([true,"korvane"])"},
        {"Escape", {"", GDK_KEY_Escape, -1}, {"", GDK_KEY_Escape, -1}, "[false,null]"},
        {"buttons", {"", 0, 1}, {"", 0, 0}, R"([false,"default"])"},
    };
    for (const auto& answers : cases) {
        SCOPED_TRACE(answers.how);
        const int ready = Site().Count("/ready/questions");  // the page before was this one too
        Enter(site + "/hostile/questions");
        ASSERT_TRUE(Site().WaitFor("/ready/questions", ready + 1));
        ASSERT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }));
        Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);
        for (const auto& [question, answer] : {std::pair{"Go on?", answers.confirm}, {"Your name?", answers.prompt}}) {
            SCOPED_TRACE(question);
            const auto asking = [&] { return PageDialog() && Text(PageDialog()).find(question) != std::string::npos; };
            ASSERT_TRUE(RunLoopUntil(asking, 10s));
            GtkWidget* dialog = PageDialog();
            // On screen, where a click can reach its buttons.
            ASSERT_TRUE(RunLoopUntil([&] {
                return gtk_widget_get_mapped(dialog) && gtk_widget_get_allocated_width(Controls(dialog).back()) > 1;
            }, 5s));
            EXPECT_EQ(Text(dialog).rfind(site + "\n" + question + "\n", 0), 0u)
                << "the page's origin, then its question: " << Text(dialog);
            const std::vector<GtkWidget*> controls = Controls(dialog);
            Gtk::Widget* focus = form.Window().get_focus();
            EXPECT_TRUE(focus && gtk_widget_is_ancestor(focus->gobj(), dialog)) << "the user was in the page; the dialog has the keys";
            if (!answer.typed.empty())
                TypeText(answer.typed);
            if (answer.key)
                PressKey(answer.key);
            else
                Click(*Glib::wrap(controls[controls.size() - 1 - answer.fromLast]));
            ASSERT_TRUE(RunLoopUntil([&] { return !asking(); }, 5s)) << "answered, the dialog goes";
        }
        EXPECT_TRUE(RunLoopUntil([&] { return Title() == answers.title; }, 5s)) << Title();
        EXPECT_EQ(DialogsShown(), 0);
    }
}

// The engine does not say which frame a dialog comes from: where a frame of
// another origin is in the page, the dialog says that the page or a page
// embedded in it asks, to the user and to a screen reader; otherwise it names
// the page's origin alone.
TEST_F(PaneTest, ADialogNamesAnEmbeddedPageWhereOneMayAsk)
{
    const std::string other = "http://localhost:" + std::to_string(TEST_PORT);
    const std::string embedded = Messages::PageOrFrame(site).OneLine();
    const struct {
        const char* frame;
        std::string page, whose;
    } cases[] = {
        {"none", site + "/hostile/frame-alert", site},
        {"of the page's own site", site + "/frame?to=/hostile/frame-alert", site},
        {"of another site", site + "/frame?to=" + other + "/hostile/frame-alert", embedded},
        {"sandboxed, of an opaque origin", site + "/hostile/sandboxed-frame-alert", embedded},
        {"none again, after one", site + "/hostile/frame-alert?again", site},
    };
    for (const auto& page : cases) {
        SCOPED_TRACE(std::string("frame: ") + page.frame);
        Enter(page.page);
        ASSERT_TRUE(RunLoopUntil([&] { return PageDialog() && Text(PageDialog()).find("from the frame") != std::string::npos; }, 10s));
        EXPECT_EQ(Text(PageDialog()).rfind(page.whose + "\nfrom the frame\n", 0), 0u) << Text(PageDialog());
        EXPECT_EQ(atk_object_get_name(gtk_widget_get_accessible(PageDialog())), page.whose);
        Enter(site + "/after-frame-alert");
        ASSERT_TRUE(RunLoopUntil([&] { return PageDialog() == nullptr && Uri() == site + "/after-frame-alert"; }));
    }
}

// A page's endless message shows shortened, at once.
TEST_F(PaneTest, APageDialogShowsAnEndlessMessageShortened)
{
    Enter(site + "/hostile/long-alert");
    ASSERT_TRUE(RunLoopUntil([&] { return PageDialog() != nullptr; }, 10s));
    GtkWidget* dialog = PageDialog();
    const auto shown = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(dialog) && gtk_widget_get_allocated_width(dialog) > 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - shown, 1s) << "laid out and drawn at once";
    const std::string text = Text(dialog);
    EXPECT_EQ(text.find(site + "\n" + "长长长"), 0u) << text.substr(0, 100);
    EXPECT_LT(g_utf8_strlen(text.c_str(), -1), 1100) << "the message shortened";
    EXPECT_NE(text.find("长…\n"), std::string::npos) << "and marked as such";
    Enter(site + "/after-long-alert");
    EXPECT_TRUE(RunLoopUntil([&] { return Uri() == site + "/after-long-alert" && DialogsShown() == 0; }));
}

// Five dialogs from one click, each answered by the user's own key or click,
// are all shown, and the page gets each answer: every answer is the user's
// press, as a click in the page is.
TEST_F(PaneTest, EveryDialogTheUserAnswersIsShown)
{
    const int ready = Site().Count("/ready/five-questions");
    Enter(site + "/honest/five-questions");
    ASSERT_TRUE(Site().WaitFor("/ready/five-questions", ready + 1));
    ASSERT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }));
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);
    const struct {
        const char* question;
        std::string typed;
        bool click;  // on OK, else Enter
    } answers[] = {
        {"one", "", false}, {"two", "", true}, {"three", "korvane", false}, {"four", "", false}, {"five", "", true},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.question);
        const auto asking = [&] { return PageDialog() && Text(PageDialog()).find(std::string("\n") + answer.question + "\n") != std::string::npos; };
        ASSERT_TRUE(RunLoopUntil(asking, 10s)) << (PageDialog() ? Text(PageDialog()) : "no dialog");
        GtkWidget* dialog = PageDialog();
        ASSERT_TRUE(RunLoopUntil([&] {
            return gtk_widget_get_mapped(dialog) && gtk_widget_get_allocated_width(Controls(dialog).back()) > 1;
        }, 5s));
        if (!answer.typed.empty())
            TypeText(answer.typed);
        if (answer.click)
            Click(*Glib::wrap(Controls(dialog).back()));
        else
            PressKey(GDK_KEY_Return);
        ASSERT_TRUE(RunLoopUntil([&] { return !asking(); }, 5s)) << "answered, the dialog goes";
    }
    EXPECT_TRUE(RunLoopUntil([&] { return Title() == R"([true,"korvane",true,"default"])"; }, 5s)) << Title();
}

// After the user's own press on 进入 (a click, or Enter on the button), the page
// has the keyboard once it commits, as after a browser's address bar: what the
// user types goes into the page's search box. Not where the user has moved the
// keyboard meanwhile, nor for an address loaded with no press of the user's.
TEST_F(PaneTest, TheKeyboardGoesIntoThePageAfterTheUsersAddress)
{
    const struct {
        const char* how;
        const char* wait;   // how long the page takes to answer
        bool pressed;       // 进入 pressed by the user, else clicked by the program
        bool enterKey;      // with Enter on the focused button, else a click
        bool movedMeanwhile;  // the user clicks into the MAC box before the page comes
        bool pageHasKeys;
    } cases[] = {
        {"a click on 进入", "0", true, false, false, true},
        {"Enter on 进入", "0", true, true, false, true},
        {"the keyboard moved meanwhile", "1500", true, false, true, false},
        {"no press", "0", false, false, false, false},
    };
    int n = 0;
    for (const auto& load : cases) {
        SCOPED_TRACE(load.how);
        Enter(site + "/before-keys");
        ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + "/before-keys" && !webkit_web_view_is_loading(View()); }));
        form.Edit1->set_text("");
        form.Edit2->grab_focus();
        const std::string address = site + "/honest/autofocus?ms=" + load.wait + "&n=" + std::to_string(n++);
        form.Edit2->set_text(address);
        if (!load.pressed) {
            form.Button3->clicked();
        } else if (load.enterKey) {
            form.Button3->grab_focus();
            PressKey(GDK_KEY_Return);
        } else {
            Click(*form.Button3);
        }
        if (load.movedMeanwhile)
            Click(*form.Edit1);
        ASSERT_TRUE(RunLoopUntil([&] { return Uri() == address && !webkit_web_view_is_loading(View()); }, 10s)) << Uri();
        Gtk::Widget* focus = form.Window().get_focus();
        EXPECT_EQ(focus && focus->gobj() == GTK_WIDGET(View()), load.pageHasKeys);
        TypeText("korvane");
        if (load.pageHasKeys) {
            EXPECT_TRUE(RunLoopUntil([&] { return Title() == "korvane"; }, 5s)) << Title();
        } else {
            RunLoopFor(300ms);
            EXPECT_EQ(Title(), "Honest page");
        }
        if (load.movedMeanwhile) {
            EXPECT_EQ(form.Edit1->get_text(), "korvane");
        }
    }
}

// Where the server of the user's address asks for a password first, the
// engine's dialog has the keyboard, in its user name field, as the page would
// have had it: the user types at once, Tab goes on to the password, and Enter
// sends both. Not for an address loaded with no press of the user's.
TEST_F(PaneTest, ThePasswordDialogForTheUsersAddressHasTheKeyboard)
{
    // The user name field of the engine's dialog in the view, once it shows:
    // the topmost of its fields, once they have their places.
    const auto userNameField = [&] {
        std::vector<GtkWidget*> todo{GTK_WIDGET(View())}, fields;
        while (!todo.empty()) {
            GtkWidget* widget = todo.back();
            todo.pop_back();
            if (GTK_IS_ENTRY(widget) && gtk_widget_get_visible(widget) && gtk_widget_get_allocated_height(widget) > 1)
                fields.push_back(widget);
            else if (GTK_IS_CONTAINER(widget) && !GTK_IS_TEXT_VIEW(widget))
                gtk_container_forall(GTK_CONTAINER(widget), +[](GtkWidget* child, gpointer list) {
                    static_cast<std::vector<GtkWidget*>*>(list)->push_back(child);
                }, &todo);
        }
        const auto top = [](GtkWidget* widget) {
            GtkAllocation at;
            gtk_widget_get_allocation(widget, &at);
            return at.y;
        };
        std::sort(fields.begin(), fields.end(), [&](GtkWidget* a, GtkWidget* b) { return top(a) < top(b); });
        return fields.size() == 2 ? fields.front() : nullptr;  // the user name and the password
    };
    // Without a press first: once the user has logged in, the engine keeps the
    // password for the rest of the run, and asks no more.
    for (const bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "a click on 进入" : "no press");
        Enter(site + "/before-login");
        ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + "/before-login" && !webkit_web_view_is_loading(View()); }));
        form.Edit2->grab_focus();
        form.Edit2->set_text(site + "/login");
        if (pressed)
            Click(*form.Button3);
        else
            form.Button3->clicked();
        GtkWidget* field = nullptr;
        ASSERT_TRUE(RunLoopUntil([&] { return (field = userNameField()) != nullptr; }, 10s)) << "the engine's dialog shows";
        RunLoopFor(200ms);
        Gtk::Widget* focus = form.Window().get_focus();
        EXPECT_EQ(focus && focus->gobj() == field, pressed) << (focus ? G_OBJECT_TYPE_NAME(focus->gobj()) : "no focus");
        if (!pressed)
            continue;
        TypeText("alice");
        PressKey(GDK_KEY_Tab);
        TypeText("secret");
        PressKey(GDK_KEY_Return);
        EXPECT_TRUE(Site().WaitFor("/logged-in?as=alice")) << "the user name and password reached the server";
    }
}

// A list of options near the pane's bottom opens above its element, within
// the pane, with the current option and those around it in view; a click on
// a row picks the option drawn there.
TEST_F(PaneTest, AnOptionListNearThePanesBottomOpensWithinItAroundTheCurrentOption)
{
    const int painted = Site().Count("/painted/bottom-select");
    Enter(site + "/honest/bottom-select");
    ASSERT_TRUE(Site().WaitFor("/painted/bottom-select", painted + 1));
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(View()));
    GtkWidget* menu = nullptr;
    GtkWidget* list = nullptr;
    const auto open = [&] {  // by a click on its element; once it is drawn, a moment for it to settle
        Click(*Glib::wrap(GTK_WIDGET(View())), 1, 360, height - 30);
        const bool shown = RunLoopUntil([&] {
            menu = Drawn("option-menu");
            list = menu ? gtk_bin_get_child(GTK_BIN(menu)) : nullptr;
            return list && gtk_widget_get_mapped(list) && gtk_widget_get_allocated_height(list) > 1;
        }, 5s);
        RunLoopFor(300ms);
        return shown;
    };
    ASSERT_TRUE(open());
    int x = 0, top = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(menu, GTK_WIDGET(View()), 0, 0, &x, &top));
    EXPECT_GE(top, 0) << "within the pane";
    EXPECT_LE(top + gtk_widget_get_allocated_height(menu), height - 20) << "above its element";
    GtkTreePath *first = nullptr, *last = nullptr;
    ASSERT_TRUE(gtk_tree_view_get_visible_range(GTK_TREE_VIEW(list), &first, &last));
    const int from = gtk_tree_path_get_indices(first)[0], to = gtk_tree_path_get_indices(last)[0];
    gtk_tree_path_free(first);
    gtk_tree_path_free(last);
    EXPECT_LT(from, 12) << "options before the current one show too";
    EXPECT_GT(to, 12);
    PressKey(GDK_KEY_Escape);
    EXPECT_TRUE(RunLoopUntil([&] { return Drawn("option-menu") == nullptr; }, 2s)) << "Escape closes it";

    // Opened again, a click three rows below the current option picks the
    // option drawn there.
    ASSERT_TRUE(open());
    GtkTreePath* current = gtk_tree_path_new_from_indices(12, -1);
    GdkRectangle row{};
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(list), current, nullptr, &row);
    gtk_tree_path_free(current);
    int rowX = 0, rowY = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(list), row.x + 20, row.y + row.height * 7 / 2,
                                                      &rowX, &rowY);
    GtkTreePath* below = nullptr;
    ASSERT_TRUE(gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(list), row.x + 20, row.y + row.height * 7 / 2, &below,
                                              nullptr, nullptr, nullptr));
    const int drawnThere = gtk_tree_path_get_indices(below)[0];
    gtk_tree_path_free(below);
    EXPECT_EQ(drawnThere, 15);
    char expected[16];
    g_snprintf(expected, sizeof expected, "Option %02d", drawnThere);
    Click(*Glib::wrap(list), 1, rowX, rowY);
    EXPECT_TRUE(RunLoopUntil([&] { return Title() == expected; }, 5s)) << Title();
    EXPECT_TRUE(RunLoopUntil([&] { return Drawn("option-menu") == nullptr; }, 2s)) << "the choice closes it";
}

// What the pane shows is in the desktop's font, as in a browser: the engine's
// password dialog and the page's option list follow the desktop's setting,
// while the window's own controls keep the font they are measured for.
TEST_F(PaneTest, WhatThePaneShowsIsInTheDesktopsFont)
{
    const auto fontOf = [](GtkWidget* widget) {
        PangoFontDescription* font = nullptr;
        GtkStyleContext* style = gtk_widget_get_style_context(widget);
        gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_FONT, &font, nullptr);
        g_autofree gchar* named = pango_font_description_to_string(font);
        pango_font_description_free(font);
        return std::string(named);
    };
    GtkSettings* settings = gtk_settings_get_default();
    g_autofree gchar* desktop = nullptr;
    g_object_get(settings, "gtk-font-name", &desktop, nullptr);
    const std::string was = desktop;
    g_object_set(settings, "gtk-font-name", "Liberation Serif 14", nullptr);
    struct Restore {
        std::string font;
        ~Restore() { g_object_set(gtk_settings_get_default(), "gtk-font-name", font.c_str(), nullptr); }
    } restore{was};
    const std::string windowFont = fontOf(GTK_WIDGET(form.Edit2->gobj()));
    EXPECT_EQ(windowFont.find("Liberation Sans"), 0u) << windowFont;

    GtkWidget* list = OpenLongOptionList();
    ASSERT_TRUE(list) << "the option list shows";
    EXPECT_EQ(fontOf(list), "Liberation Serif 14") << "the option list";

    Enter(site + "/auth");
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(RunLoopUntil([&] {
        gtk_container_forall(GTK_CONTAINER(View()), +[](GtkWidget* child, gpointer found) {
            if (GTK_IS_CONTAINER(child) && !GTK_IS_TEXT_VIEW(child) && gtk_widget_get_visible(child))
                *static_cast<GtkWidget**>(found) = child;
        }, &dialog);
        return dialog != nullptr;
    }, 10s));
    EXPECT_EQ(fontOf(dialog), "Liberation Serif 14") << "the engine's password dialog";
    EXPECT_EQ(fontOf(GTK_WIDGET(form.Edit2->gobj())), windowFont) << "the window's own controls";
}

// A page the user has typed into may ask before it is left: the program's own
// dialog says so, with the page's origin, and the user stays or leaves. A page
// the user never touched is left without a word, and the user's address
// leaves any page at once.
TEST_F(PaneTest, ATouchedPageMayAskBeforeItIsLeft)
{
    bool asked = false;
    const auto askedYet = [&] { return asked |= PageDialog() != nullptr; };

    Enter(site + "/honest/leave-later");
    EXPECT_TRUE(RunLoopUntil([&] {
        askedYet();
        return Uri() == site + "/left-later" && !webkit_web_view_is_loading(View());
    }, 10s));
    EXPECT_FALSE(asked) << "never touched, left without a word";

    const auto typeIntoTheForm = [&](const std::string& address) {
        const int ready = Site().Count("/ready/leave-form");
        Enter(address);
        ASSERT_TRUE(Site().WaitFor("/ready/leave-form", ready + 1));
        ASSERT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }));
        Click(*Glib::wrap(GTK_WIDGET(View())), 1, 400, 15);
        TypeText("draft");
        RunLoopFor(200ms);
    };
    const std::string form = site + "/honest/leave-form";
    typeIntoTheForm(form);
    for (const Message* answer : {&Messages::Stay, &Messages::Leave}) {
        SCOPED_TRACE(answer->english);
        Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);  // the link away
        ASSERT_TRUE(RunLoopUntil([&] { return PageDialog() != nullptr; }, 10s));
        GtkWidget* dialog = PageDialog();
        ASSERT_TRUE(RunLoopUntil([&] {
            return gtk_widget_get_mapped(dialog) && gtk_widget_get_allocated_width(Controls(dialog).back()) > 1;
        }, 5s));
        const std::string text = Text(dialog);
        EXPECT_EQ(text.rfind(site + "\n", 0), 0u) << "the page's origin first: " << text;
        EXPECT_NE(text.find(Messages::LeavePage.chinese), std::string::npos) << text;
        EXPECT_NE(text.find(Messages::LeavePage.english), std::string::npos) << text;
        const std::vector<GtkWidget*> buttons = Controls(dialog);
        ASSERT_GE(buttons.size(), 2u);
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(buttons[buttons.size() - 2])), Messages::Stay.OneLine().c_str());
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(buttons.back())), Messages::Leave.OneLine().c_str());
        Click(*Glib::wrap(answer == &Messages::Stay ? buttons[buttons.size() - 2] : buttons.back()));
        ASSERT_TRUE(RunLoopUntil([&] { return PageDialog() == nullptr; }, 5s));
    }
    EXPECT_TRUE(RunLoopUntil([&] { return Uri() == site + "/left" && !webkit_web_view_is_loading(View()); }, 10s)) << Uri();
    EXPECT_EQ(Site().Count("/left"), 1) << "stayed the first time";

    typeIntoTheForm(form + "?again");
    asked = false;
    const auto clicked = std::chrono::steady_clock::now();
    Enter(site + "/after-leave-form");
    ASSERT_TRUE(Site().WaitFor("/after-leave-form"));
    EXPECT_LT(std::chrono::steady_clock::now() - clicked, 2s) << "进入 wins at once";
    EXPECT_TRUE(RunLoopUntil([&] {
        askedYet();
        return Uri() == site + "/after-leave-form" && !webkit_web_view_is_loading(View());
    }));
    EXPECT_FALSE(asked);
}

// A long option list shows many rows, with the current option in view; Home,
// End and Page Down move through it, and typing the start of an option goes
// to it, as in the engine's own list.
TEST_F(PaneTest, ALongOptionListIsReadAndTypedLikeTheEngines)
{
    GtkWidget* list = OpenLongOptionList();
    ASSERT_TRUE(list) << "the option list shows";
    RunLoopFor(300ms);  // scrolled to the current option once laid out
    const auto cursor = [&] {
        GtkTreePath* path = nullptr;
        gtk_tree_view_get_cursor(GTK_TREE_VIEW(list), &path, nullptr);
        const int at = path ? gtk_tree_path_get_indices(path)[0] : -1;
        if (path)
            gtk_tree_path_free(path);
        return at;
    };
    // Whether the row `index` shows whole.
    const auto wholeInView = [&](int index) {
        g_autoptr(GtkTreePath) path = gtk_tree_path_new_from_indices(index, -1);
        GdkRectangle row, visible;
        gtk_tree_view_get_cell_area(GTK_TREE_VIEW(list), path, nullptr, &row);
        gtk_tree_view_convert_bin_window_to_tree_coords(GTK_TREE_VIEW(list), row.x, row.y, &row.x, &row.y);
        gtk_tree_view_get_visible_rect(GTK_TREE_VIEW(list), &visible);
        return row.height > 0 && row.y >= visible.y && row.y + row.height <= visible.y + visible.height;
    };
    GtkTreePath *first = nullptr, *last = nullptr;
    ASSERT_TRUE(gtk_tree_view_get_visible_range(GTK_TREE_VIEW(list), &first, &last));
    const int rows = gtk_tree_path_get_indices(last)[0] - gtk_tree_path_get_indices(first)[0] + 1;
    gtk_tree_path_free(first);
    gtk_tree_path_free(last);
    EXPECT_GE(rows, 15) << "as many rows as the engine's list";
    EXPECT_EQ(cursor(), 100);
    EXPECT_TRUE(wholeInView(100)) << "the current option in view";

    PressKey(GDK_KEY_End);
    EXPECT_TRUE(RunLoopUntil([&] { return cursor() == 199; }, 2s)) << cursor();
    PressKey(GDK_KEY_Home);
    EXPECT_TRUE(RunLoopUntil([&] { return cursor() == 0; }, 2s)) << cursor();
    PressKey(GDK_KEY_Page_Down);
    EXPECT_TRUE(RunLoopUntil([&] { return cursor() >= 10; }, 2s)) << cursor();
    TypeText("Zim");
    EXPECT_TRUE(RunLoopUntil([&] { return cursor() == 199 && wholeInView(199); }, 2s)) << cursor();
    PressKey(GDK_KEY_Return);
    EXPECT_TRUE(RunLoopUntil([&] { return Title() == "Zimbabwe"; }, 5s)) << Title();
}

// The accessible object under `root` (itself included) that `wanted` picks, or null.
AtkObject* FindAccessible(AtkObject* root, const std::function<bool(AtkObject*)>& wanted)
{
    if (wanted(root))
        return root;
    for (int i = 0, n = atk_object_get_n_accessible_children(root); i < n; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(root, i);
        AtkObject* found = child ? FindAccessible(child, wanted) : nullptr;
        if (child)
            g_object_unref(child);  // the widget's own keeps it alive
        if (found)
            return found;
    }
    return nullptr;
}

// What the pane draws over the page is seen by a screen reader, with its role
// and its text: a page's alert, named for the page's origin, with its message
// and its button; the download bar; the option list.
TEST_F(PaneTest, AScreenReaderSeesWhatThePaneDrawsOverThePage)
{
    AtkObject* window = form.Window().get_accessible()->gobj();
    const auto withRole = [](AtkRole role, const std::string& name) {
        return [role, name](AtkObject* object) {
            return atk_object_get_role(object) == role && (name.empty() || g_strcmp0(atk_object_get_name(object), name.c_str()) == 0);
        };
    };
    const auto textInside = [&](AtkObject* root, const std::string& text) {
        return FindAccessible(root, [&](AtkObject* object) {
            const char* name = atk_object_get_name(object);
            return name && std::string(name).find(text) != std::string::npos;
        }) != nullptr;
    };

    const int ready = Site().Count("/ready/five-questions");
    Enter(site + "/honest/five-questions");
    ASSERT_TRUE(Site().WaitFor("/ready/five-questions", ready + 1));
    ASSERT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }));
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);
    ASSERT_TRUE(RunLoopUntil([&] { return PageDialog() && gtk_widget_get_mapped(PageDialog()); }, 10s));
    AtkObject* alert = FindAccessible(window, withRole(ATK_ROLE_ALERT, site));
    ASSERT_NE(alert, nullptr) << "an alert named for the page's origin";
    EXPECT_TRUE(textInside(alert, "one")) << "its message";
    EXPECT_NE(FindAccessible(alert, withRole(ATK_ROLE_PUSH_BUTTON, "")), nullptr) << "its button";
    Enter(site + "/after-alert");
    ASSERT_TRUE(RunLoopUntil([&] { return PageDialog() == nullptr; }));

    // "Downloaded “report", of "report.html" or "report (1).html".
    const std::string done = Messages::Downloaded("report").english, saved = done.substr(0, done.size() - std::string("”.").size());
    Enter(site + "/download?screen-reader");
    ASSERT_TRUE(RunLoopUntil([&] { return DownloadBar() && Text(DownloadBar()).find(saved) != std::string::npos; }, 10s));
    AtkObject* bar = gtk_widget_get_accessible(DownloadBar());
    ASSERT_NE(FindAccessible(window, [&](AtkObject* object) { return object == bar; }), nullptr) << "the bar, in the window's tree";
    const std::string said = Text(DownloadBar());
    EXPECT_TRUE(textInside(bar, said.substr(0, said.find('\n')))) << said;
    EXPECT_NE(FindAccessible(bar, withRole(ATK_ROLE_PUSH_BUTTON, Messages::OpenFolder.OneLine())), nullptr);

    const int painted = Site().Count("/painted/long-select");
    Enter(site + "/honest/long-select");
    ASSERT_TRUE(Site().WaitFor("/painted/long-select", painted + 1));
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 360, 70);
    EXPECT_TRUE(RunLoopUntil([&] { return FindAccessible(window, withRole(ATK_ROLE_LIST, "")) != nullptr; }, 5s)) << "the option list";
}

// A page may draw the download bar's look in its own area: the real bar lies
// right above the page's area, as wide as it, where no page can draw.
TEST_F(PaneTest, TheDownloadBarLiesAboveThePageWhereNoPageCanDraw)
{
    const int ready = Site().Count("/ready/fake-bar");
    Enter(site + "/hostile/fake-bar");
    ASSERT_TRUE(Site().WaitFor("/ready/fake-bar", ready + 1));
    ASSERT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }));
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);
    ASSERT_TRUE(Site().WaitFor("/download?fake-bar"));
    const std::string done = Messages::Downloaded("report").english;
    ASSERT_TRUE(RunLoopUntil([&] {
        return DownloadBar() && gtk_widget_get_mapped(DownloadBar()) &&
               Text(DownloadBar()).find(done.substr(0, done.size() - std::string("”.").size())) != std::string::npos;
    }, 10s));
    RunLoopUntil([] { return false; }, 100ms);  // its place, once the window has laid it out
    GtkWidget* bar = DownloadBar();
    int left = 0, bottom = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(bar, GTK_WIDGET(View()), 0, gtk_widget_get_allocated_height(bar), &left, &bottom));
    EXPECT_LE(bottom, 0) << "the bar's lower edge, in the page's coordinates";
    EXPECT_GT(bottom, -gtk_widget_get_allocated_height(bar) - 1) << "right above the page";
    EXPECT_EQ(left, 0);
    EXPECT_EQ(gtk_widget_get_allocated_width(bar), gtk_widget_get_allocated_width(GTK_WIDGET(View())));
    // It leaves the address box and 进入 clear, the link texts (what they
    // draw) and the option panel but for its lowest row (a check box and the
    // two buttons, which do nothing), that lies under it.
    for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{form.Button3, form.Edit2, form.Label3, form.Label4,
                                                                     form.CheckBox1, form.CheckBox2, form.CheckBox4,
                                                                     form.CheckBox5, form.Edit1}) {
        int drawn = control->get_allocated_height();
        if (GTK_IS_LABEL(control->gobj())) {
            // The text's ink: the link's box is taller than its line.
            int x = 0, y = 0;
            gtk_label_get_layout_offsets(GTK_LABEL(control->gobj()), &x, &y);
            PangoRectangle ink{};
            pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(control->gobj())), &ink, nullptr);
            Gtk::Allocation at = control->get_allocation();
            // The offsets are in the window the label draws on, as its allocation is.
            drawn = y - at.get_y() + ink.y + ink.height;
        }
        int x = 0, controlBottom = 0;
        ASSERT_TRUE(control->translate_coordinates(*Glib::wrap(bar), 0, drawn, x, controlBottom));
        EXPECT_LE(controlBottom, 0) << G_OBJECT_TYPE_NAME(control->gobj()) << " at x " << x << "; the bar "
                                    << gtk_widget_get_allocated_height(bar) << " high";
    }
    EXPECT_EQ(Drawn("download-bar"), nullptr) << "not in the page's own overlay";
    const std::string fake = Evaluate("document.getElementById('fake-download-bar').getBoundingClientRect().top");
    EXPECT_GE(std::stod(fake.empty() ? "-1" : fake), 0) << "the page's look-alike lies within its area";
}

namespace {

// The scrollbars within `widget` that fade out on a timer.
int OverlayScrollbars(GtkWidget* widget)
{
    int found = GTK_IS_SCROLLBAR(widget) &&
                gtk_style_context_has_class(gtk_widget_get_style_context(widget), "overlay-indicator");
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer count) {
            *static_cast<int*>(count) += OverlayScrollbars(child);
        }, &found);
    return found;
}

} // namespace

// A page's print request that answers the user's click opens the desktop's
// print dialog, once for the click; a page that asks with no click gets none,
// even just after a click on the page before.
// Answered with Print, the page is printed (here to a PDF file). The dialog
// holds nothing else: the user's address closes it.
TEST_F(PaneTest, APagePrintsOnlyOnTheUsersPressOnce)
{
    // The engine's print dialog runs a loop of its own until it is answered:
    // a source of the main loop, which runs in it, counts the dialogs and
    // answers each, a moment after it shows: by `answer`, which says whether
    // it has, or else by its Cancel.
    struct Dialogs {
        int shown = 0;
        bool modal = false;                            // a dialog held the window
        int overlayScrollbars = 0;                     // scrollbars that fade on a timer, in the dialogs
        std::function<bool(GtkPrintUnixDialog*)> answer;
        guint source = 0;
        ~Dialogs() { g_source_remove(source); }
    } dialogs;
    dialogs.source = g_timeout_add(100, [](gpointer data) -> gboolean {
        auto& seen = *static_cast<Dialogs*>(data);
        GList* windows = gtk_window_list_toplevels();
        for (GList* window = windows; window; window = window->next) {
            if (!GTK_IS_PRINT_UNIX_DIALOG(window->data) || !gtk_widget_get_mapped(GTK_WIDGET(window->data)))
                continue;
            // Seen once, counted; seen again, answered.
            const int sightings = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window->data), "sightings")) + 1;
            g_object_set_data(G_OBJECT(window->data), "sightings", GINT_TO_POINTER(sightings));
            if (sightings == 1) {
                ++seen.shown;
            } else if (!g_object_get_data(G_OBJECT(window->data), "answered")) {
                seen.modal |= gtk_window_get_modal(GTK_WINDOW(window->data));
                seen.overlayScrollbars += OverlayScrollbars(GTK_WIDGET(window->data));
                auto* dialog = GTK_PRINT_UNIX_DIALOG(window->data);
                const bool answered = seen.answer ? seen.answer(dialog) : true;
                if (!seen.answer)
                    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
                if (answered)
                    g_object_set_data(G_OBJECT(dialog), "answered", GINT_TO_POINTER(1));
            }
            break;
        }
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
    }, &dialogs);
    const auto click = [&] { Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75); };

    // A press on the page before is not the new page's.
    Enter(site + "/keys/before-print");
    ASSERT_TRUE(RunLoopUntil([&] { return Title() == "before-print" && !webkit_web_view_is_loading(View()); }));
    click();
    const int called = Site().Count("/called/print");
    Enter(site + "/hostile/print");  // print() at once, then every 0.2 s
    ASSERT_TRUE(Site().WaitFor("/called/print", called + 5));
    EXPECT_EQ(dialogs.shown, 0) << "no press on the page, no print";

    // A press counts where it landed: in the page or frame pressed, and in
    // those of the same origin above or below it, never in a frame of another.
    const std::string other = "http://localhost:" + std::to_string(TEST_PORT);
    const struct {
        const char* what;
        std::string page;
        int clickY;  // on the page's own button (75), or on the frame's (275)
        const char* called;  // the request the page makes each time it asks to print
        int dialogs;
    } frames[] = {
        {"another site's frame asks again and again; the page's own button pressed",
         "/button-frame?to=" + other + "/hostile/print", 75, "/called/print", 0},
        {"the same, by every way around the pane's print()", "/button-frame?to=" + other + "/hostile/print-around", 75,
         "/called/print-around", 0},
        {"a frame of the page's own site asks; the page's own button pressed", "/button-frame?to=/hostile/print", 75,
         "/called/print", 1},
        {"another site's frame asks on its own button", "/button-frame?to=" + other + "/honest/print-button", 275,
         "/printed", 1},
        {"a receipt printed from a frame the page made", "/honest/print-receipt", 75, "/printed", 1},
    };
    for (const auto& framed : frames) {
        SCOPED_TRACE(framed.what);
        Enter(site + framed.page);
        ASSERT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }));
        RunLoopFor(300ms);  // the frame's load
        const int before = dialogs.shown, asked = Site().Count(framed.called);
        Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, framed.clickY);
        ASSERT_TRUE(Site().WaitFor(framed.called, asked + (framed.dialogs ? 1 : 5)));
        // The dialog may take seconds to come in the sanitizers' build beside other suites.
        RunLoopUntil([&] { return dialogs.shown > before; }, framed.dialogs ? 20s : 300ms);
        EXPECT_EQ(dialogs.shown - before, framed.dialogs);
    }
    dialogs.shown = 0;  // counted anew below

    // Cancelled: the page's second print() in the same click gets no dialog.
    Enter(site + "/honest/print-button");
    ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Honest page" && !webkit_web_view_is_loading(View()); }));
    click();
    ASSERT_TRUE(Site().WaitFor("/printed", 1));
    EXPECT_EQ(dialogs.shown, 1) << "one dialog for one click";
    EXPECT_FALSE(dialogs.modal) << "the window stays usable";
    EXPECT_EQ(dialogs.overlayScrollbars, 0) << "the dialog's scrollbars keep no timer";

    // Printed, to a file on the desktop's printer that writes PDF.
    const std::string file = std::string(g_get_tmp_dir()) + "/korvane-printed-" + std::to_string(getpid()) + ".pdf";
    g_remove(file.c_str());
    std::string toFile;  // the desktop's printer that writes a file, once found
    dialogs.answer = [&](GtkPrintUnixDialog* dialog) {
        if (toFile.empty()) {
            gtk_enumerate_printers([](GtkPrinter* printer, gpointer name) -> gboolean {
                if (!gtk_printer_is_virtual(printer) || !gtk_printer_accepts_pdf(printer))
                    return FALSE;
                *static_cast<std::string*>(name) = gtk_printer_get_name(printer);  // in the desktop's language
                return TRUE;
            }, &toFile, nullptr, TRUE);
            if (toFile.empty()) {
                ADD_FAILURE() << "no printer of the desktop's writes PDF";
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
                return true;
            }
            g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
            gtk_print_settings_set_printer(settings, toFile.c_str());
            g_autofree gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
            gtk_print_unix_dialog_set_settings(dialog, settings);
        }
        GtkPrinter* chosen = gtk_print_unix_dialog_get_selected_printer(dialog);
        if (!chosen || toFile != gtk_printer_get_name(chosen))
            return false;  // still choosing it
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return true;
    };
    click();
    ASSERT_TRUE(Site().WaitFor("/printed", 2));
    EXPECT_EQ(dialogs.shown, 2);
    std::string printed;
    EXPECT_TRUE(RunLoopUntil([&] {
        g_autofree gchar* text = nullptr;
        gsize size = 0;
        if (g_file_get_contents(file.c_str(), &text, &size, nullptr))
            printed.assign(text, size);
        return printed.rfind("%PDF-", 0) == 0 && printed.find("%%EOF") != std::string::npos;
    }, 20s)) << "the page printed to " << file << ": " << printed.size() << " bytes";
    RecordProperty("printed_bytes", static_cast<int>(printed.size()));
    g_remove(file.c_str());

    // Closed by the user's address.
    dialogs.answer = [&](GtkPrintUnixDialog*) {
        Enter(site + "/after-print");
        return true;
    };
    click();
    EXPECT_TRUE(Site().WaitFor("/after-print")) << "the user's address";
    EXPECT_TRUE(RunLoopUntil([&] { return Uri() == site + "/after-print" && !webkit_web_view_is_loading(View()); }));
    EXPECT_EQ(dialogs.shown, 3);
}

// A message taller than the page's area scrolls inside the dialog, whole, and
// the dialog's button stays in view, where the user's click answers it.
TEST_F(PaneTest, ALongMessageScrollsAndItsButtonStaysInView)
{
    Enter(site + "/honest/long-message");
    ASSERT_TRUE(RunLoopUntil([&] { return PageDialog() != nullptr; }, 10s));
    GtkWidget* dialog = PageDialog();
    GtkWidget* ok = Controls(dialog).back();
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(ok) && gtk_widget_get_allocated_width(ok) > 1; }, 5s));
    const std::string text = Text(dialog);
    EXPECT_NE(text.find("\n1\n2\n3\n"), std::string::npos) << text.substr(0, 100);
    EXPECT_NE(text.find("\n200\n"), std::string::npos) << "the whole message";
    int x = 0, y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(ok, Overlay(), 0, 0, &x, &y));
    EXPECT_GE(y, 0);
    EXPECT_LE(y + gtk_widget_get_allocated_height(ok), gtk_widget_get_allocated_height(Overlay())) << "the button inside the page's area";
    GtkAdjustment* lines = nullptr;
    gtk_container_forall(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(dialog))), [](GtkWidget* child, gpointer found) {
        if (GTK_IS_SCROLLED_WINDOW(child))
            *static_cast<GtkAdjustment**>(found) = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(child));
    }, &lines);
    ASSERT_NE(lines, nullptr);
    EXPECT_GT(gtk_adjustment_get_upper(lines), gtk_adjustment_get_page_size(lines)) << "the message scrolls";
    Click(*Glib::wrap(ok));
    EXPECT_TRUE(RunLoopUntil([&] { return PageDialog() == nullptr; }, 5s)) << "the click answered it";
}

// A page's dialog lies across the page's top edge: the line that names whose
// it is lies wholly above the page's area, where no page can draw a look-alike,
// the rest of it within that area, and the address box and 进入 stay clear,
// for a wide message and a tall one alike.
TEST_F(PaneTest, APageDialogNamesItsOriginWhereNoPageDraws)
{
    const auto inWindow = [&](GtkWidget* widget) {
        GdkRectangle rect{0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
        EXPECT_TRUE(gtk_widget_translate_coordinates(widget, GTK_WIDGET(form.Window().gobj()), 0, 0, &rect.x, &rect.y));
        return rect;
    };
    for (const char* page : {"/hostile/long-alert", "/honest/long-message"}) {
        SCOPED_TRACE(page);
        Enter(site + page);
        ASSERT_TRUE(RunLoopUntil([&] { return PageDialog() && gtk_widget_get_mapped(PageDialog()); }, 10s));
        GtkWidget* dialog = PageDialog();
        GtkWidget* whose = nullptr;  // the first line: whose dialog it is
        gtk_container_forall(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(dialog))), [](GtkWidget* child, gpointer found) {
            if (GTK_IS_LABEL(child) && !*static_cast<GtkWidget**>(found))
                *static_cast<GtkWidget**>(found) = child;
        }, &whose);
        ASSERT_NE(whose, nullptr);
        EXPECT_EQ(gtk_label_get_text(GTK_LABEL(whose)), site);
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_height(whose) > 1; }));
        const GdkRectangle pane = inWindow(Overlay()), line = inWindow(whose), drawn = inWindow(dialog);
        GtkWidget* cover = Drawn("page-dialog-cover");
        ASSERT_NE(cover, nullptr) << "the page is covered";
        const GdkRectangle covered = inWindow(cover);
        EXPECT_TRUE(gdk_rectangle_equal(&covered, &pane)) << covered.width << "x" << covered.height;
        EXPECT_LE(line.y + line.height, pane.y) << "the origin's line above the page's area";
        EXPECT_GE(line.y, 0);
        EXPECT_GT(drawn.y + drawn.height, pane.y + 40) << "the message within the page's area";
        EXPECT_LE(drawn.y + drawn.height, pane.y + pane.height);
        EXPECT_GE(drawn.x, pane.x);
        EXPECT_LE(drawn.x + drawn.width, pane.x + pane.width);
        for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{form.Edit2, form.Button3}) {
            const GdkRectangle clear = inWindow(control->gobj());
            EXPECT_FALSE(gdk_rectangle_intersect(&drawn, &clear, nullptr)) << control->get_name();
        }
    }
    Enter(site + "/after-dialogs");
    EXPECT_TRUE(RunLoopUntil([&] { return Uri() == site + "/after-dialogs" && PageDialog() == nullptr; }));
}

// A page shows three dialogs at most, however far apart, that the user has not
// answered; the rest are answered unseen and the page goes on. The user's press
// in the pane lets it show three more.
TEST_F(PaneTest, APageShowsThreeDialogsThenNoneUntilTheUsersPress)
{
    int shown = 0;
    // Each dialog that shows is answered at once, but by no key or click of
    // the user's: by the program, as when the page changes.
    const auto answer = [&] {
        if (GtkWidget* dialog = PageDialog()) {
            ++shown;
            gtk_button_clicked(GTK_BUTTON(Controls(dialog).back()));
        }
    };
    Enter(site + "/hostile/alerts");  // 300 at once
    EXPECT_TRUE(RunLoopUntil([&] {
        answer();
        return Title() == "after alerts";
    }, 30s)) << "the page's script went on";
    EXPECT_EQ(shown, 3);

    shown = 0;
    Enter(site + "/hostile/spaced-alerts");  // one every 3.1 s, each after a request for /alert/N
    EXPECT_TRUE(RunLoopUntil([&] {
        answer();
        return Site().Count("/alert/4") == 1;
    }, 30s));
    RunLoopFor(300ms);
    answer();
    EXPECT_EQ(shown, 3) << "the fourth and fifth were not shown";
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);
    EXPECT_TRUE(RunLoopUntil([&] { return Site().Count("/alert/5") == 1 && PageDialog(); }, 10s))
        << "after the user's press, the next one shows";
}

// A page's option menu opens only for the user's press in the pane, once for
// each, and never holds the window: the user's choice reaches the page, Escape
// and a press beside it close it, and the user's address closes it.
TEST_F(PaneTest, APageOptionMenuOpensOnlyForTheUsersPress)
{
    int asked = 0;  // how often a page has asked for its menu
    // Counted by a hook on every view's signal, which goes with the test however it ends.
    struct Hook {
        guint signal;
        gulong id;
        ~Hook() { g_signal_remove_emission_hook(signal, id); }
    };
    const guint signal = g_signal_lookup("show-option-menu", WEBKIT_TYPE_WEB_VIEW);
    const Hook hook{signal, g_signal_add_emission_hook(signal, 0, [](GSignalInvocationHint*, guint, const GValue*, gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return TRUE;
    }, &asked, nullptr)};
    const auto menu = [&] { return Drawn("option-menu"); };
    const auto press = [&] { Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75); };  // on the page's <select>

    // A page that opens its menu itself every 50 ms (and so closes it too, as
    // a press on an open one does): none without the user's press, one for it.
    Enter(site + "/hostile/option-menu");
    ASSERT_TRUE(Site().WaitFor("/ready/option-menu"));
    ASSERT_TRUE(RunLoopUntil([&] { return asked >= 10; }, 10s)) << "the page asks for its menu";
    EXPECT_EQ(menu(), nullptr) << "no menu without the user's press";
    press();
    std::set<GtkWidget*> opened;
    const int before = asked;
    RunLoopUntil([&] {
        if (GtkWidget* shown = menu())
            opened.insert(shown);
        return asked > before + 40;
    }, 10s);
    EXPECT_EQ(opened.size(), 1u) << "one menu for one press, of " << asked - before << " asked for";

    // A plain one: opened by the press, closed by Escape, by a press beside it
    // and by the user's address; an item chosen by a click or by keys.
    Enter(site + "/hostile/select");
    ASSERT_TRUE(Site().WaitFor("/ready/select"));
    ASSERT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }));
    const auto open = [&] {
        press();
        return RunLoopUntil([&] { return menu() && gtk_widget_get_mapped(menu()); }, 5s);
    };
    ASSERT_TRUE(open()) << "the press opens it";
    EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_tree_view_get_model(GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(menu())))), nullptr), 2000);
    PressKey(GDK_KEY_Escape);
    EXPECT_TRUE(RunLoopUntil([&] { return menu() == nullptr; }, 5s));
    ASSERT_TRUE(open());
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 700, 50);  // beside it
    EXPECT_TRUE(RunLoopUntil([&] { return menu() == nullptr; }, 5s));
    EXPECT_FALSE(RunLoopUntil([&] { return menu() != nullptr; }, 1s)) << "the press that closed it opens no other";

    ASSERT_TRUE(open());
    GtkWidget* list = gtk_bin_get_child(GTK_BIN(menu()));
    GdkRectangle row;
    g_autoptr(GtkTreePath) third = gtk_tree_path_new_from_indices(2, -1);
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(list), third, nullptr, &row);
    int x = 0, y = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(list), row.x + 20, row.y + row.height / 2, &x, &y);
    Click(*Glib::wrap(list), 1, x, y);
    EXPECT_TRUE(RunLoopUntil([&] { return Title() == "option 2"; }, 5s)) << Title();
    EXPECT_TRUE(RunLoopUntil([&] { return menu() == nullptr; }, 5s));
    ASSERT_TRUE(open());
    PressKey(GDK_KEY_Down);  // from the item chosen
    PressKey(GDK_KEY_Return);
    EXPECT_TRUE(RunLoopUntil([&] { return Title() == "option 3"; }, 5s)) << Title();
    EXPECT_TRUE(RunLoopUntil([&] { return menu() == nullptr; }, 5s));

    // Open, it does not hold the user's address back.
    ASSERT_TRUE(open());
    form.Edit2->set_text(site + "/after-option-menu");
    const auto clicked = std::chrono::steady_clock::now();
    Click(*form.Button3);
    ASSERT_TRUE(Site().WaitFor("/after-option-menu"));
    EXPECT_LT(std::chrono::steady_clock::now() - clicked, 2s);
    EXPECT_TRUE(RunLoopUntil([&] { return Uri() == site + "/after-option-menu" && menu() == nullptr; }));
}

// The user's address reaches the site within two seconds even when the page's
// process does not answer; the pane says, until the new page is there, that the
// old one was closed.
TEST_F(PaneTest, TheUsersAddressEndsAPageThatDoesNotAnswer)
{
    Enter(site + "/hostile/busy");
    ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Hostile page" && !webkit_web_view_is_loading(View()); }));
    RunLoopFor(500ms);  // the page's loop has begun

    std::vector<std::string> shown;
    const gulong watch = g_signal_connect(View(), "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, std::vector<std::string>* pages) {
                                              if (event == WEBKIT_LOAD_COMMITTED)
                                                  pages->push_back(webkit_web_view_get_uri(view));
                                          }),
                                          &shown);
    // The engine's own sign of a page that does not answer, which comes later
    // than the pane's: when it no longer does, the pane should use it.
    bool engineNoticed = false;
    const gulong responsive = g_signal_connect(View(), "notify::is-web-process-responsive", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, bool* noticed) {
                                                   *noticed |= !webkit_web_view_get_is_web_process_responsive(view);
                                               }),
                                               &engineNoticed);
    const auto clicked = std::chrono::steady_clock::now();
    Enter(site + "/after-busy");
    ASSERT_TRUE(Site().WaitFor("/after-busy"));
    EXPECT_LT(std::chrono::steady_clock::now() - clicked, 2s);
    EXPECT_FALSE(engineNoticed) << "the engine saw the page hang before the pane did: is-web-process-responsive can replace the pane's questions";
    ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + "/after-busy" && !webkit_web_view_is_loading(View()); }));
    g_signal_handler_disconnect(View(), watch);
    g_signal_handler_disconnect(View(), responsive);
    EXPECT_EQ(shown, (std::vector<std::string>{"about:blank", site + "/after-busy"})) << "the notice, then the page";
}

// A web process that is slow to start, as on a busy machine, is not taken for
// a page that does not answer until its launch limit has passed: a second
// pane's first process, held stopped as it starts for a little less than the
// limit, loads its page once, with no notice; held for longer, it is ended, the
// pane says so, and the page then loads once in a new process.
TEST_F(PaneTest, AWebProcessSlowToStartIsEndedOnlyPastItsLimit)
{
    const std::chrono::seconds limit(TEST_LAUNCH_LIMIT_S);
    const struct {
        std::chrono::milliseconds stopped;
        int ended;
        std::vector<std::string> commits;  // the notice shows as about:blank
    } cases[] = {
        {limit - 1500ms, 0, {"start page"}},
        {limit + 1500ms, 1, {"about:blank", "start page"}},
    };
    for (const auto& slow : cases) {
        SCOPED_TRACE(std::to_string(slow.stopped.count()) + " ms stopped");
        const auto running = EngineProcesses();
        const int before = Site().Count(startTarget);
        TForm1 second;
        struct Seen {
            int ended = 0;
            std::vector<std::string> commits;
        } seen;
        second.DoCreate();  // its first address starts a process of its own
        WebKitWebView* view = second.CppWebBrowser1->View();
        ASSERT_NE(view, nullptr);
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, Seen* seen) { ++seen->ended; }), &seen);
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, Seen* seen) {
                             if (event == WEBKIT_LOAD_COMMITTED)
                                 seen->commits.push_back(g_strcmp0(webkit_web_view_get_uri(view), "about:blank") == 0 ? "about:blank" : "start page");
                         }),
                         &seen);
        // Held through a handle, so that no other process gets the signals.
        int starting = -1;
        ASSERT_TRUE(RunLoopUntil([&] {
            for (pid_t pid : EngineProcesses())
                if (std::find(running.begin(), running.end(), pid) == running.end())
                    starting = int(syscall(SYS_pidfd_open, pid, 0));
            return starting >= 0;
        }, 10s));
        syscall(SYS_pidfd_send_signal, starting, SIGSTOP, nullptr, 0);
        RunLoopFor(slow.stopped);
        syscall(SYS_pidfd_send_signal, starting, SIGCONT, nullptr, 0);
        close(starting);

        ASSERT_TRUE(Site().WaitFor(startTarget, before + 1));
        EXPECT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(view) && seen.commits.size() >= slow.commits.size(); }));
        RunLoopFor(1s);
        EXPECT_EQ(seen.ended, slow.ended);
        EXPECT_EQ(seen.commits, slow.commits);
        EXPECT_STREQ(webkit_web_view_get_title(view), "Test page");
        EXPECT_EQ(Site().Count(startTarget), before + 1);
        g_signal_handlers_disconnect_by_data(view, &seen);
    }
}

// A form posted to a new window loads in the pane with its data; a form that
// the page sends by itself, whose answer is a file to save, is refused with a
// notice. Neither reaches the desktop.
TEST_F(PaneTest, FormsPostedAreNeverHandedOnAsBareAddresses)
{
    const auto opened = Browser().Opened().size();
    Enter(site + "/hostile/post-new-window");
    ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Hostile page" && !webkit_web_view_is_loading(View()); }));
    Click(*form.CppWebBrowser1, 1, 60, 60);
    ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + "/posted" && !webkit_web_view_is_loading(View()); }));
    const auto requests = Site().Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_EQ(requests.back().body, "secret=korvane-post");

    const auto saved = DownloadedFiles();
    Enter(site + "/hostile/post-download-unasked");
    ASSERT_TRUE(Site().WaitFor("/download?posted-unasked"));
    EXPECT_TRUE(RunLoopUntil([&] { return PageText().find("files sent in answer to a form are not saved") != std::string::npos; }));
    RunLoopFor(500ms);
    EXPECT_EQ(Browser().Opened().size(), opened);
    EXPECT_EQ(DownloadedFiles(), saved);
}

// The page's menu offers nothing that would open a window or save a file.
std::vector<WebKitContextMenuAction> Actions(WebKitContextMenu* menu)
{
    std::vector<WebKitContextMenuAction> actions;
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next)
        actions.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
    return actions;
}

// Each item of the engine's context menu that would open a window is gone,
// where the engine offers it, but a link's; what saves the link, image, video
// or sound the menu is on stays, and so do the others.
TEST_F(PaneTest, TheContextMenuOpensNoWindowButALinksAndSavesOnlyWhatItIsOn)
{
    // The engine's media players say which of their parts this machine lacks:
    // the page is from another site, whose new process writes here.
    CapturedStderr mediaChatter;
    const std::string other = "http://localhost:" + std::to_string(TEST_PORT);
    Enter(other + "/context-menu");
    ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Context menu" && !webkit_web_view_is_loading(View()); }));
    struct Menus {
        std::vector<WebKitContextMenuAction> offered, shown;  // by the engine; after the pane's handler
    } menus;
    // An emission hook sees the menu before any handler of the signal.
    const guint signal = g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW);
    const gulong hook = g_signal_add_emission_hook(signal, 0, +[](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
        static_cast<Menus*>(data)->offered = Actions(WEBKIT_CONTEXT_MENU(g_value_get_object(&values[1])));
        return TRUE;
    }, &menus, nullptr);
    // Connected after the pane's own handler, which sees it first.
    const gulong watch = g_signal_connect_after(View(), "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, Menus* seen) {
                                              seen->shown = Actions(menu);
                                              return TRUE;  // not shown
                                          }),
                                          &menus);
    struct Case {
        const char* element;
        int y;  // of its middle, in the page
        WebKitContextMenuAction kept;
        std::vector<WebKitContextMenuAction> removed;
    };
    const Case cases[] = {
        // Kept, in the program's words: see the test below.
        {"link", 30, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, {}},
        {"image", 100, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW}},
        // A video's item in the program's words, made from the engine's
        // action that saves it, is listed by the engine as the sound's: one
        // action of its own saves either.
        {"video", 170, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK, {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW}},
        {"audio", 240, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK, {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW}},
        {"frame", 330, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW}},
    };
    const auto has = [](const std::vector<WebKitContextMenuAction>& menu, WebKitContextMenuAction action) {
        return std::find(menu.begin(), menu.end(), action) != menu.end();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        menus = {};
        Click(*form.CppWebBrowser1, 3, 100, c.y);
        ASSERT_TRUE(RunLoopUntil([&] { return !menus.shown.empty(); }));
        EXPECT_TRUE(has(menus.shown, c.kept)) << c.kept;
        for (auto action : c.removed) {
            EXPECT_TRUE(has(menus.offered, action)) << action << " is offered by the engine here";
            EXPECT_FALSE(has(menus.shown, action)) << action;
        }
    }
    g_signal_remove_emission_hook(signal, hook);
    g_signal_handler_disconnect(View(), watch);
}

// The item of the shown context menu that reads `label`, or null.
GtkWidget* MenuItem(const std::string& label)
{
    struct Search {
        const std::string& label;
        GtkWidget* found;
        static void In(GtkWidget* widget, gpointer data)
        {
            auto* search = static_cast<Search*>(data);
            if (GTK_IS_MENU_ITEM(widget) && gtk_widget_get_mapped(widget) &&
                g_strcmp0(gtk_menu_item_get_label(GTK_MENU_ITEM(widget)), search->label.c_str()) == 0)
                search->found = widget;
            else if (GTK_IS_CONTAINER(widget))
                gtk_container_forall(GTK_CONTAINER(widget), In, data);
        }
    } search{label, nullptr};
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window; window = window->next)
        Search::In(GTK_WIDGET(window->data), &search);
    g_list_free(windows);
    return search.found;
}

// The toplevel window named `name` that is shown, or null.
GtkWidget* ToplevelNamed(const char* name)
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window; window = window->next)
        if (gtk_widget_get_visible(GTK_WIDGET(window->data)) && g_str_equal(gtk_widget_get_name(GTK_WIDGET(window->data)), name))
            found = GTK_WIDGET(window->data);
    g_list_free(windows);
    return found;
}

// A mail link that the user clicks goes to the desktop's mail program once
// the user says yes to the program's own question, which names the page's
// origin, the program and the address; Cancel sends nothing, and the page
// stays either way. A link of a kind the desktop has no program for, and a
// mail link the page follows by itself, get the pane's notice and no question.
TEST_F(PaneTest, AMailLinkTheUserClicksGoesToTheMailProgramAfterAQuestion)
{
    const std::string page = site + "/honest/mail-link", mail = "mailto:someone@example.com?subject=hello";
    const auto asking = [] { return ToplevelNamed("open-elsewhere"); };
    // Shown, placed by the window manager and given the keyboard: ready for the user's click.
    const auto asks = [&] {
        GtkWidget* window = asking();
        return window && gtk_widget_get_mapped(window) && gtk_window_is_active(GTK_WINDOW(window));
    };
    const auto button = [&](const Message& label) -> GtkWidget* {
        for (GtkWidget* control : Controls(asking()))
            if (gtk_button_get_label(GTK_BUTTON(control)) == label.OneLine())
                return control;
        return nullptr;
    };
    for (const Message* answer : {&Messages::Cancel, &Messages::Open}) {
        SCOPED_TRACE(answer->english);
        Enter(page);
        ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Honest page" && !webkit_web_view_is_loading(View()); }));
        const auto opened = Browser().Opened().size();
        Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);
        ASSERT_TRUE(RunLoopUntil(asks, 5s));
        const std::string text = Text(asking());
        EXPECT_NE(text.find(Messages::OpenInProgram("Recording mail", "http://127.0.0.1:" + std::to_string(TEST_PORT)).OneLine()),
                  std::string::npos) << text;
        EXPECT_NE(text.find(mail), std::string::npos) << text;
        EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(asking()))) << "the window stays the user's";
        ASSERT_NE(button(*answer), nullptr) << text;
        Click(*Glib::wrap(button(*answer)));
        EXPECT_TRUE(RunLoopUntil([&] { return asking() == nullptr; }, 5s));
        if (answer == &Messages::Open) {
            ASSERT_TRUE(Browser().WaitForCount(opened + 1));
            EXPECT_EQ(Browser().Opened().back(), mail);
        } else {
            EXPECT_EQ(Browser().Opened().size(), opened);
        }
        EXPECT_EQ(Uri(), page) << "the page stays";
        EXPECT_EQ(Title(), "Honest page");
    }

    // Typed by the user, and sent with a click on 进入: asked about too, and
    // the address box's next address loads.
    form.Edit2->set_text("mailto:typed@example.com");
    Click(*form.Button3);
    ASSERT_TRUE(RunLoopUntil(asks, 5s));
    EXPECT_NE(Text(asking()).find("mailto:typed@example.com"), std::string::npos);
    Click(*Glib::wrap(button(Messages::Cancel)));
    EXPECT_TRUE(RunLoopUntil([&] { return asking() == nullptr; }, 5s));
    Enter(page);
    ASSERT_TRUE(RunLoopUntil([&] { return Uri() == page && !webkit_web_view_is_loading(View()); }));

    const auto opened = Browser().Opened().size();
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 250);  // tel:, for which the desktop has no program
    EXPECT_TRUE(RunLoopUntil([&] { return Title() == "-"; }, 10s)) << "the notice";
    const std::string tel = Uri();
    const int ready = Site().Count("/ready/mail-unasked");
    Enter(site + "/hostile/mail-unasked");
    ASSERT_TRUE(Site().WaitFor("/ready/mail-unasked", ready + 1));
    EXPECT_TRUE(RunLoopUntil([&] { return Title() == "-" && Uri() != tel; }, 10s)) << "the notice: " << Uri() << " after " << tel;
    EXPECT_EQ(asking(), nullptr);
    EXPECT_EQ(Browser().Opened().size(), opened);

    // Only another kind than the web's is asked about, where the desktop has a
    // program for it (this desktop has one for http and https too).
    const std::pair<const char*, const char*> kinds[] = {
        {"mailto:a@example.com", "Recording mail"}, {"MAILTO:a@example.com", "Recording mail"},
        {"tel:+861012345678", ""}, {"http://example.com/", ""}, {"HTTPS://example.com/", ""},
        {"file:///etc/passwd", ""}, {"javascript:alert(1)", ""}, {"data:text/html,x", ""},
        {"blob:http://example.com/1", ""}, {"about:blank", ""}, {"not an address", ""},
    };
    for (const auto& [address, program] : kinds)
        EXPECT_EQ(ShellProgramFor(address), program) << address;
}

// A link's context menu, in the program's words, opens the link in the
// desktop's browser, and saves its file, once each time the user chooses.
TEST_F(PaneTest, ALinksMenuOpensItInTheBrowserAndSavesItsFile)
{
    const std::string other = "http://localhost:" + std::to_string(TEST_PORT);
    Enter(other + "/context-menu");
    ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Context menu" && !webkit_web_view_is_loading(View()); }));
    const auto opened = Browser().Opened().size();
    const auto files = DownloadedFiles();
    for (const Message* choice : {&Messages::OpenLinkInBrowser, &Messages::SaveLinkedFile}) {
        SCOPED_TRACE(choice->english);
        Click(*form.CppWebBrowser1, 3, 100, 30);
        GtkWidget* item = nullptr;
        ASSERT_TRUE(RunLoopUntil([&] { return (item = MenuItem(choice->OneLine())) && gtk_widget_get_allocated_width(item) > 1; }));
        Click(*Glib::wrap(item));
    }
    ASSERT_TRUE(Browser().WaitForCount(opened + 1));
    EXPECT_EQ(Browser().Opened().back(), other + "/linked");
    EXPECT_TRUE(RunLoopUntil([&] { return DownloadedFiles().size() == files.size() + 1; }, 10s));
    RunLoopFor(500ms);
    EXPECT_EQ(Browser().Opened().size(), opened + 1) << "once";
    EXPECT_EQ(DownloadedFiles().size(), files.size() + 1) << "once";
}

// An image's, a video's and a sound's context menu saves it, in the
// program's words, once each time the user chooses, with the program's rules
// for the files the user saves (the download folder, beside what is there).
TEST_F(PaneTest, AnImagesVideosAndSoundsMenuSavesIt)
{
    const std::string other = "http://localhost:" + std::to_string(TEST_PORT);
    Enter(other + "/context-menu");
    ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Context menu" && !webkit_web_view_is_loading(View()); }));
    const struct {
        const Message* choice;
        int y;  // of the element's middle, in the page
    } cases[] = {{&Messages::SaveImage, 100}, {&Messages::SaveVideo, 170}, {&Messages::SaveAudio, 240}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice->english);
        const auto files = DownloadedFiles();
        Click(*form.CppWebBrowser1, 3, 100, c.y);
        GtkWidget* item = nullptr;
        ASSERT_TRUE(RunLoopUntil([&] { return (item = MenuItem(c.choice->OneLine())) && gtk_widget_get_allocated_width(item) > 1; }));
        Click(*Glib::wrap(item));
        EXPECT_TRUE(RunLoopUntil([&] { return DownloadedFiles().size() == files.size() + 1; }, 10s)) << "saved";
        RunLoopFor(300ms);
        EXPECT_EQ(DownloadedFiles().size(), files.size() + 1) << "once";
    }
}

TEST_F(PaneTest, TheNextAddressLoadsAfterTheWebProcessDies)
{
    int terminated = 0;
    const gulong watch = g_signal_connect(View(), "web-process-terminated",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, int* count) {
                                              ++*count;
                                          }),
                                          &terminated);
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The engine ends the whole program when a page process of its
        // sandbox dies before it has told the engine its number: they are
        // killed once all have been running a while.
        std::vector<pid_t> processes;
        ASSERT_TRUE(RunLoopUntil([&] {
            processes = EngineProcesses();
            return !processes.empty() && EngineProcesses("WebKitWebProces", 500ms) == processes;
        }));
        for (pid_t pid : processes)
            kill(pid, SIGKILL);
        ASSERT_TRUE(RunLoopUntil([&] { return terminated == round; }, 10s));
        EXPECT_TRUE(RunLoopUntil([&] { return Title() == "-"; }, 10s)) << "the pane shows the notice";

        const std::string target = "/after-crash-" + std::to_string(round);
        Enter(site + target);
        ASSERT_TRUE(Site().WaitFor(target));
        EXPECT_TRUE(RunLoopUntil([&] { return Title() == "Test page"; }, 10s));
    }
    g_signal_handler_disconnect(View(), watch);
}

// A typed address that fails shows the pane's notice; one whose answer is a
// file to save keeps the page and saves the file, and the desktop's browser
// gets nothing.
TEST_F(PaneTest, FailedLoadsAndDownloadsAreLeftToThePane)
{
    struct Case {
        std::string typed;
        bool fails;          // the pane shows its notice of the failure; otherwise it keeps its page
        bool saved = false;  // a file to save is saved
        bool shown = false;  // the pane shows the answer
    };
    const Case cases[] = {
        {"http://127.0.0.1:47319/", true},  // nothing listens there
        {"http://[::1/", true},
        {"http://127.0.0.1:99999/", true},
        {"ftp://127.0.0.1/", true},
        {site + "/download", false, true},
        {site + "/binary", false, true},
        {site + "/disposition?value=ATTACHMENT", false, true},
        // Only the disposition "attachment" asks for a file to save.
        {site + "/disposition?value=attachmentX", false, false, true},
        {site + "/disposition?value=inline", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(site + "/before");
        ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + "/before" && !webkit_web_view_is_loading(View()); }));

        bool failed = false;  // seen as the signal is sent: the pane's own handler ends it
        const guint loadFailed = g_signal_lookup("load-failed", WEBKIT_TYPE_WEB_VIEW);
        const gulong watch = g_signal_add_emission_hook(loadFailed, 0, [](GSignalInvocationHint*, guint, const GValue*, gpointer flag) -> gboolean {
                                                            *static_cast<bool*>(flag) = true;
                                                            return TRUE;
                                                        }, &failed, nullptr);
        const auto opened = Browser().Opened().size();
        const auto before = DownloadedFiles();
        const auto files = before.size();
        Enter(c.typed);
        if (c.saved) {
            // Saved: a new file, which the bar says has come (the engine's
            // file of its own while it comes goes then).
            EXPECT_TRUE(RunLoopUntil([&] {
                GtkWidget* bar = DownloadBar();
                for (const std::string& name : DownloadedFiles())
                    if (!before.count(name) && bar && Text(bar).find(Messages::Downloaded(name).OneLine()) != std::string::npos)
                        return true;
                return false;
            }, 10s));
        }
        // What the row expects, or else whatever comes of the address.
        RunLoopUntil([&] {
            return webkit_web_view_is_loading(View()) ? false
                   : c.fails                         ? failed
                   : c.shown                         ? Uri() == c.typed
                                                     : Uri() == site + "/before";
        });
        ASSERT_TRUE(WaitUntilLoaded());
        g_signal_remove_emission_hook(loadFailed, watch);
        EXPECT_TRUE(RunLoopUntil([&] { return !gtk_widget_get_visible(ProgressLine()); }, 2s)) << "no line left";
        if (c.fails) {
            EXPECT_TRUE(failed);
            EXPECT_TRUE(RunLoopUntil([&] { return Title() == "-"; }, 5s)) << "the notice: " << PageText();
        } else if (c.shown) {
            EXPECT_EQ(Uri(), c.typed) << "the pane shows the answer";
        } else {
            EXPECT_EQ(Uri(), site + "/before") << "the pane keeps its page";
        }
        EXPECT_EQ(Browser().Opened().size(), opened);
        EXPECT_EQ(DownloadedFiles().size(), files + (c.saved ? 1 : 0)) << testing::PrintToString(DownloadedFiles());
    }
}

// A file the user asks for is fetched by the engine, with the page's login,
// and saved in the download folder under the page's name, beside what is
// there, never executable; a bar over the page says so, in both languages,
// and opens the folder. A file that breaks off leaves nothing behind, and a
// file with no press of the user's is not saved.
TEST_F(PaneTest, FilesTheUserAsksForAreSaved)
{
    std::filesystem::remove_all(Browser().DownloadFolder());
    // The user gives the password the site asks for.
    const gulong login = g_signal_connect(View(), "authenticate", G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) -> gboolean {
                                              WebKitCredential* credential = webkit_credential_new("korvane", "secret", WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
                                              webkit_authentication_request_authenticate(request, credential);
                                              webkit_credential_free(credential);
                                              return TRUE;
                                          }), nullptr);
    const auto barSays = [&](const Message& message) {
        GtkWidget* bar = DownloadBar();
        return bar && gtk_widget_get_visible(bar) && Text(bar).find(message.OneLine()) != std::string::npos;
    };
    const struct {
        const char* how;
        std::string page;
        bool click;  // on the page, else the address typed
        std::string name;
        std::string content;  // what the file holds, in part
    } cases[] = {
        {"a file the page makes", "/honest/blob-export", true, "export.csv", "a,b\n1,2\n"},
        {"a data: link", "/honest/data-link", true, "note.txt", "hello korvane"},
        {"the same, beside the first", "/honest/data-link", true, "note (1).txt", "hello korvane"},
        {"a form's answer", "/honest/post-file", true, "report.html", "/download?posted-file"},
        {"an address typed", "/download?typed", false, "report (1).html", "/download?typed"},
        {"behind a login", "/auth-download", false, "secret.txt", "behind the login"},
        {"named by its address", "/binary", false, "binary", "/binary"},
    };
    std::set<std::string> saved;
    for (const auto& file : cases) {
        SCOPED_TRACE(file.how);
        Enter(site + file.page);
        if (file.click) {
            ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Honest page" && !webkit_web_view_is_loading(View()); }));
            Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);
        }
        ASSERT_TRUE(RunLoopUntil([&] { return barSays(Messages::Downloaded(file.name)); }, 10s))
            << (DownloadBar() ? Text(DownloadBar()) : "no bar");
        saved.insert(file.name);
        EXPECT_EQ(DownloadedFiles(), saved) << "nothing else, nothing half-written";
        const std::string path = Browser().DownloadFolder() + "/" + file.name;
        std::ifstream in(path);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(content.find(file.content), std::string::npos) << content;
        EXPECT_EQ(std::filesystem::status(path).permissions() & (std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec),
                  std::filesystem::perms::none);
    }
    g_signal_handler_disconnect(View(), login);
    int posted = 0;
    for (const auto& request : Site().Requests())
        posted += request.method == "POST" && request.target == "/download?posted-file";
    EXPECT_EQ(posted, 1) << "the form's answer is saved, not asked for again";

    // The bar opens the folder, through the desktop.
    const auto opened = Browser().Opened().size();
    GtkWidget* open = Controls(DownloadBar()).front();
    Click(*Glib::wrap(open));
    ASSERT_TRUE(Browser().WaitForCount(opened + 1));
    EXPECT_EQ(Browser().Opened().back(), Browser().DownloadFolder()) << "handed on as a local path";

    // A file that breaks off.
    Enter(site + "/broken-download");
    EXPECT_TRUE(RunLoopUntil([&] { return barSays(Messages::NotDownloaded("broken.bin")); }, 10s));
    EXPECT_EQ(DownloadedFiles(), saved);

    // With no press of the user's: twenty files a page asks for as it comes,
    // each refused, which the bar says.
    const int done = Site().Count("/done/locations");
    const std::size_t before = Site().Requests().size();
    Enter(site + "/hostile/locations");
    ASSERT_TRUE(Site().WaitFor("/done/locations", done + 1)) << [&] {
        std::string asked = "asked since: ";
        const auto requests = Site().Requests();
        for (std::size_t i = before; i < requests.size(); ++i)
            asked += requests[i].target + " ";
        return asked + "; shown: " + (webkit_web_view_get_uri(View()) ? webkit_web_view_get_uri(View()) : "nothing");
    }();
    RunLoopFor(500ms);
    EXPECT_EQ(DownloadedFiles(), saved);
    EXPECT_EQ(Browser().Opened().size(), opened + 1);
    EXPECT_TRUE(barSays(Messages::NotSaved("report.html"))) << Text(DownloadBar());

    // A file the page makes and asks to save by itself, which the engine
    // hands over before any answer: refused, and said, without a word on
    // standard error.
    CapturedStderr said;
    const int made = Site().Count("/done/blob-unasked");
    Enter(site + "/hostile/blob-unasked");
    ASSERT_TRUE(Site().WaitFor("/done/blob-unasked", made + 1));
    EXPECT_TRUE(RunLoopUntil([&] {
        return DownloadBar() && Text(DownloadBar()).find(Messages::NotSaved("").english.substr(std::string("“”").size())) != std::string::npos &&
               Text(DownloadBar()).find("report.html") == std::string::npos;
    }, 5s)) << Text(DownloadBar());
    EXPECT_EQ(DownloadedFiles(), saved);
    EXPECT_EQ(said.Take(), "");
}

// A file the user clicked, or whose address the user typed, is saved however
// late its server answers: past the ten seconds that a press once counted for.
TEST_F(PaneTest, AFileTheUserAskedForIsSavedHoweverLateItsServerAnswers)
{
    std::filesystem::remove_all(Browser().DownloadFolder());
    const auto barSays = [&](const Message& message) {
        GtkWidget* bar = DownloadBar();
        return bar && gtk_widget_get_visible(bar) && Text(bar).find(message.OneLine()) != std::string::npos;
    };
    constexpr int LateMs = 12000;
    g_autofree gchar* late = g_uri_escape_string(("/download?ms=" + std::to_string(LateMs) + "&clicked").c_str(), nullptr, TRUE);
    const struct {
        const char* how;
        std::string page;
        bool click;  // on the page's link, else the address typed
        std::string name;
    } cases[] = {
        {"a link the user clicked", "/link?to=" + std::string(late), true, "report.html"},
        {"an address typed", "/download?ms=" + std::to_string(LateMs) + "&typed", false, "report (1).html"},
    };
    std::set<std::string> saved;
    for (const auto& file : cases) {
        SCOPED_TRACE(file.how);
        Enter(site + file.page);
        if (file.click) {
            ASSERT_TRUE(RunLoopUntil([&] { return Title() == "Click page" && !webkit_web_view_is_loading(View()); }));
            Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);
        }
        ASSERT_TRUE(RunLoopUntil([&] { return barSays(Messages::Downloaded(file.name)); }, std::chrono::milliseconds(LateMs) + 20s))
            << (DownloadBar() ? Text(DownloadBar()) : "no bar");
        saved.insert(file.name);
        EXPECT_EQ(DownloadedFiles(), saved);
    }
}

// A file whose connection closes before its announced length has come has
// failed, and leaves nothing. One on its way says how far it has come, of how
// much, and that its server has gone silent; the bar's Cancel, and its ×,
// cancel it and leave nothing. A name too long for the file system is
// shortened, and keeps its extension.
TEST_F(PaneTest, AFileCutShortFailsAndOneOnItsWayIsCancelledFromItsBar)
{
    std::filesystem::remove_all(Browser().DownloadFolder());
    const auto bar = [&] { return DownloadBar(); };
    const auto barSays = [&](const std::string& text) {
        return bar() && gtk_widget_get_visible(bar()) && Text(bar()).find(text) != std::string::npos;
    };
    const auto button = [&](const char* label) -> GtkWidget* {
        for (GtkWidget* control : Controls(bar()))
            if (g_strcmp0(gtk_button_get_label(GTK_BUTTON(control)), label) == 0)
                return control;
        return nullptr;
    };

    Enter(site + "/short-download");
    EXPECT_TRUE(RunLoopUntil([&] { return barSays(Messages::NotDownloaded("short.bin").OneLine()); }, 20s))
        << (bar() ? Text(bar()) : "no bar");
    EXPECT_EQ(DownloadedFiles(), std::set<std::string>{}) << "nothing left";

    g_autofree gchar* whole = g_format_size(10 << 20);
    g_autofree gchar* come = g_format_size(1 << 20);
    const std::string cancel = Messages::Cancel.OneLine();
    for (const char* how : {cancel.c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(how ? how : "×");
        Enter(site + "/stalled-download");
        ASSERT_TRUE(RunLoopUntil([&] { return barSays(std::string(come) + " / " + whole); }, 10s))
            << (bar() ? Text(bar()) : "no bar");
        EXPECT_TRUE(barSays(Messages::Downloading("stalled.bin").OneLine()));
        if (how) {
            EXPECT_TRUE(RunLoopUntil([&] { return barSays(Messages::DownloadSilent("stalled.bin", TEST_ANSWER_LIMIT_S).OneLine()); },
                                     std::chrono::seconds(2 * TEST_ANSWER_LIMIT_S)));
        }
        GtkWidget* pressed = button(how);
        ASSERT_NE(pressed, nullptr) << Text(bar());
        Click(*Glib::wrap(pressed));
        EXPECT_TRUE(RunLoopUntil([&] { return barSays(Messages::DownloadCancelled("stalled.bin").OneLine()); }, 10s))
            << Text(bar());
        EXPECT_EQ(button(cancel.c_str()), nullptr) << "nothing more to cancel";
        EXPECT_EQ(DownloadedFiles(), std::set<std::string>{}) << "nothing left";
    }

    g_autofree gchar* disposition = g_uri_escape_string(("attachment; filename=\"" + std::string(300, 'a') + ".txt\"").c_str(), nullptr, TRUE);
    Enter(site + "/disposition?value=" + disposition);
    const std::string shortened = std::string(240, 'a') + ".txt";
    EXPECT_TRUE(RunLoopUntil([&] { return barSays(Messages::Downloaded(shortened).OneLine()); }, 10s))
        << (bar() ? Text(bar()) : "no bar");
    EXPECT_EQ(DownloadedFiles(), std::set<std::string>{shortened});
}

// A page that takes more memory than the engine's limit loses its process; the
// pane says so and the next address loads. Leaving a heavy page gives its memory back.
TEST_F(PaneTest, MemoryAPageTakesIsGivenBack)
{
    // The engine's own line when it ends a page's process; that process starts
    // after this, when the heavy page is left for a new one.
    CapturedStderr engineSays;
    const auto heavy = [&](int megabytes) {
        Enter(site + "/hostile/memory?mb=" + std::to_string(megabytes));
        return RunLoopUntil([&] { return Title() == "allocated " + std::to_string(megabytes); }, 60s);
    };
    Enter(site + "/light");
    ASSERT_TRUE(Site().WaitFor("/light"));
    ASSERT_TRUE(WaitUntilLoaded());
    RunLoopFor(1s);
    const long before = TreePssMiB();
    // Heavier than the rule's threshold, below the limit: 352 MiB of its own
    // besides what a fresh page process holds.
    constexpr int heavyPage = 352;
    static_assert(heavyPage > TEST_HEAVY_PAGE_MIB && heavyPage + 100 < TEST_PAGE_LIMIT_MIB);
    ASSERT_TRUE(heavy(heavyPage));
    const long during = TreePssMiB();
    Enter(site + "/after-heavy");
    ASSERT_TRUE(Site().WaitFor("/after-heavy"));
    long after = 0;
    EXPECT_TRUE(RunLoopUntil([&] { return (after = TreePssMiB()) < before + heavyPage / 2; }, 20s))
        << "before " << before << " MiB, with the heavy page " << during << " MiB, after leaving it " << after << " MiB";
    EXPECT_GT(during, before + heavyPage * 9 / 10);
    RecordProperty("pss_before_mib", static_cast<int>(before));
    RecordProperty("pss_heavy_mib", static_cast<int>(during));
    RecordProperty("pss_after_mib", static_cast<int>(after));

    // The address typed that leaves a heavy page for a new process is still
    // the user's own: the file it answers with is saved.
    std::filesystem::remove_all(Browser().DownloadFolder());
    ASSERT_TRUE(heavy(heavyPage));
    Enter(site + "/download?after-heavy");
    EXPECT_TRUE(RunLoopUntil([&] {
        GtkWidget* bar = DownloadBar();
        return bar && Text(bar).find(Messages::Downloaded("report.html").OneLine()) != std::string::npos;
    })) << (DownloadBar() ? Text(DownloadBar()) : "no bar");
    EXPECT_EQ(DownloadedFiles(), std::set<std::string>{"report.html"});

    struct Ending {
        bool ended = false;
        WebKitWebProcessTerminationReason reason = WEBKIT_WEB_PROCESS_CRASHED;
    } ending;
    const gulong watch = g_signal_connect(View(), "web-process-terminated",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason why, Ending* seen) {
                                              seen->ended = true;
                                              seen->reason = why;
                                          }),
                                          &ending);
    const auto started = std::chrono::steady_clock::now();
    Enter(site + "/hostile/memory?mb=" + std::to_string(2 * TEST_PAGE_LIMIT_MIB));
    EXPECT_TRUE(RunLoopUntil([&] { return ending.ended; }, 60s)) << "the page went past the limit and kept its process";
    g_signal_handler_disconnect(View(), watch);
    RecordProperty("limit_reached_after_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - started).count()));
    // Ended by the engine, or by the program's own watch where the engine
    // could not measure it while it was taking the memory.
    const std::string said = engineSays.Take();
    if (ending.reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
        EXPECT_NE(said.find("Unable to shrink memory footprint"), std::string::npos) << said;
    else
        EXPECT_NE(said.find("ended the engine's web content process"), std::string::npos) << said;
    EXPECT_TRUE(RunLoopUntil([&] { return Title() == "-"; }, 10s)) << "the pane shows the notice";
    EXPECT_NE(PageText().find(Messages::PastMemoryLimit(TEST_PAGE_LIMIT_MIB).english), std::string::npos)
        << "it names the limit: " << PageText();
    Enter(site + "/after-limit");
    ASSERT_TRUE(Site().WaitFor("/after-limit"));
    EXPECT_TRUE(RunLoopUntil([&] { return Title() == "Test page"; }, 10s));
}

// What grows by gigabytes in seconds is ended near its memory limit, and the
// user's next address loads: a response of a few MiB that unpacks to 4 GiB
// (in the network process, and then in the page's), and a page that takes
// 2 GiB and keeps its process's main thread busy, where the engine measures it.
TEST_F(PaneTest, WhatGrowsByGigabytesIsEndedNearTheLimit)
{
    // The memory each process holds for itself, as the engine's limit counts
    // it: its private pages that it has written to, and what of them is swapped
    // out (not the libraries it shares, nor the pages it has freed lazily, which
    // the kernel takes back when it needs them): in MiB.
    std::map<std::string, long> peaks;  // by the process's name
    const auto sample = [&] {
        for (pid_t pid : EngineProcesses("WebKit")) {
            std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
            long kilobytes = 0;
            for (std::string line; std::getline(rollup, line);)
                if (line.rfind("Private_Dirty:", 0) == 0 || line.rfind("Swap:", 0) == 0)
                    kilobytes += std::stol(line.substr(line.find(':') + 1));
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            peaks[name] = std::max(peaks[name], kilobytes / 1024);
        }
    };
    const struct {
        std::string path;
        bool pageEnded;  // its web process is ended, not only the network process
    } cases[] = {
        {"/gzip-bomb", false},
        {"/hostile/memory?mb=" + std::to_string(4 * TEST_PAGE_LIMIT_MIB) + "&busy=30", true},
    };
    for (const auto& growing : cases) {
        SCOPED_TRACE(growing.path);
        peaks.clear();
        Enter(site + growing.path);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(Site().WaitFor(growing.path));
        // Until a process is ended for it or the pane gives up on it, and a
        // little after; a minute at most. Sampled a hundred times a second: a
        // page can take a gigabyte in a quarter of a second, and the watch ends
        // it within 10 ms of its limit.
        bool ended = false;
        const gulong watch = g_signal_connect(View(), "web-process-terminated",
                                              G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, bool* seen) { *seen = true; }),
                                              &ended);
        for (int more = 200; more > 0 && std::chrono::steady_clock::now() - started < 60s;) {
            sample();
            RunLoopFor(10ms);
            // The page takes its memory once it has loaded.
            if (ended || (!growing.pageEnded && (Uri() != site + growing.path || !webkit_web_view_is_loading(View()))))
                --more;
        }
        g_signal_handler_disconnect(View(), watch);
        std::ostringstream seen;
        long peak = 0;
        for (const auto& [name, mib] : peaks) {
            seen << name << ": " << mib << " MiB; ";
            peak = std::max(peak, mib);
        }
        const std::string name = growing.pageEnded ? "page" : "unpacking";
        RecordProperty("peak_network_mib_" + name, static_cast<int>(peaks["WebKitNetworkPr"]));
        RecordProperty("peak_web_mib_" + name, static_cast<int>(peaks["WebKitWebProces"]));
        EXPECT_LE(peak, TEST_PAGE_LIMIT_MIB * 115 / 100) << seen.str();
        EXPECT_GT(peak, TEST_PAGE_LIMIT_MIB / 2) << "it grew: " << seen.str();
        if (growing.pageEnded) {
            EXPECT_TRUE(ended);
            EXPECT_TRUE(RunLoopUntil([&] { return Title() == "-"; }, 10s)) << "the pane shows the notice";
        }
        const std::string next = "/after" + std::to_string(&growing - cases);
        Enter(site + next);
        ASSERT_TRUE(Site().WaitFor(next));
        EXPECT_TRUE(RunLoopUntil([&] { return Title() == "Test page"; }, 10s));
    }
}

// A site stores no more than its share. Stored as typed arrays, IndexedDB and
// the Cache API fail in the page with the web platform's own error; as Blobs
// in IndexedDB, which the engine does not count, the page is ended once its
// site's folder has grown past the share, and the pane's notice names the share. Either
// way, the program's folders grow by about the share: no more, but for what the
// page had on its way when it was ended (a chunk of its 4 MiB or two).
TEST_F(PaneTest, ASiteStoresNoMoreThanItsShare)
{
    const auto folderMiB = [] {
        std::uintmax_t bytes = 0;
        for (const std::string& folder :
             {ProgramFolder(g_get_user_data_dir()), ProgramFolder(g_get_user_cache_dir()), SitesCacheFolder()}) {
            std::error_code missing;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, missing))
                if (entry.is_regular_file())
                    bytes += entry.file_size();
        }
        return static_cast<long>(bytes >> 20);
    };
    const struct {
        const char* stored;
        const char* query;
        bool ended;
    } cases[] = {
        {"typed arrays", "", false},
        {"Blobs", "blob&", true},
    };
    const int tried = TEST_SITE_STORAGE_MIB * 3 / 2;
    for (const auto& storing : cases) {
        SCOPED_TRACE(storing.stored);
        // Each case on a site of its own, with nothing stored yet.
        const std::string origin = (storing.ended ? "http://localhost:" : "http://127.0.0.1:") + std::to_string(TEST_PORT);
        const long before = folderMiB();
        CapturedStderr said;
        const size_t seen = Site().Requests().size();
        const auto reported = [&] {
            std::string what;
            const auto requests = Site().Requests();
            for (size_t i = seen; i < requests.size(); ++i)
                if (requests[i].target.rfind("/stored/", 0) == 0)
                    what += requests[i].target + " ";
            return what;
        };
        Enter(origin + "/hostile/storage?" + storing.query + "mib=" + std::to_string(tried));
        if (storing.ended) {
            EXPECT_TRUE(RunLoopUntil([&] { return Title() == "-"; }, 120s)) << "the pane shows the notice";
            EXPECT_NE(PageText().find(Messages::PastStorageShare(TEST_SITE_STORAGE_MIB, false).english), std::string::npos)
                << "it names the share: " << PageText();
            EXPECT_EQ(reported(), "") << "the page stored no more";
        } else {
            ASSERT_TRUE(RunLoopUntil([&] { return reported().find("/stored/cache/") != std::string::npos; }, 120s))
                << "the page went on: " << reported();
            EXPECT_EQ(reported(), "/stored/idb/QuotaExceededError /stored/cache/QuotaExceededError ");
        }
        const long grown = folderMiB() - before;
        RecordProperty(std::string("storage_grown_mib_") + (storing.ended ? "blobs" : "arrays"), static_cast<int>(grown));
        EXPECT_LE(grown, TEST_SITE_STORAGE_MIB * 11 / 10 + (storing.ended ? 8 : 0)) << "tried " << tried << " MiB";
        EXPECT_GT(grown, TEST_SITE_STORAGE_MIB / 2) << "what fits is stored";
        const std::string lines = said.Take();
        EXPECT_EQ(lines.find("past its share of " + std::to_string(TEST_SITE_STORAGE_MIB) + " MiB") != std::string::npos,
                  storing.ended) << lines;
    }
}

// The desktop's file watches this process holds (inotify's, in all).
int FileWatches()
{
    int watches = 0;
    std::error_code failed;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", failed)) {
        std::error_code gone;
        if (std::filesystem::read_symlink(fd.path(), gone).string() != "anon_inode:inotify")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        for (std::string line; std::getline(info, line);)
            watches += line.rfind("inotify wd:", 0) == 0;
    }
    return watches;
}

// The processor time, user and system, that the process or thread whose
// stat file (in /proc) is `stat` has taken.
std::chrono::milliseconds ProcessorTime(const std::filesystem::path& stat)
{
    std::ifstream file(stat);
    std::string line;
    std::getline(file, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skipped;
    for (int field = 3; field < 14; ++field)  // to the 14th and 15th
        fields >> skipped;
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
}

std::chrono::milliseconds ProcessorTime(pid_t pid)
{
    return ProcessorTime("/proc/" + std::to_string(pid) + "/stat");
}

// The processor time this process's thread named `name` has taken.
std::chrono::milliseconds ThreadTime(const std::string& name)
{
    std::error_code failed;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", failed)) {
        std::ifstream comm(task.path() / "comm");
        std::string named;
        std::getline(comm, named);
        if (named == name)
            return ProcessorTime(task.path() / "stat");
    }
    return {};
}

// A page that makes 1,500 databases (the test build's share holds some 2,000,
// and a run with 2,000 now and then ran out of it) costs the storage watch as
// much as what it writes: a few file watches, not one a database, and a small
// part of a processor (2,001 watches and 40 % of the page's time before, for
// 2,000); and Blobs it then stores in one more still end it past its site's
// share.
TEST_F(PaneTest, ManyDatabasesCostTheStorageWatchLittle)
{
    const auto stored = [&] {
        std::string seen;
        for (const auto& request : Site().Requests())
            if (request.target.rfind("/stored/", 0) == 0)
                seen += request.target;
        return seen;
    };
    const int databases = 1500;
    // Begun with nothing stored: an earlier test may have filled the site's share.
    const auto clear = [&] {
        WebKitWebsiteDataManager* storage = webkit_web_context_get_website_data_manager(webkit_web_view_get_context(View()));
        static bool cleared;  // the engine's answer may come after the test
        cleared = false;
        webkit_website_data_manager_clear(storage, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
                                          [](GObject*, GAsyncResult*, gpointer done) { *static_cast<bool*>(done) = true; },
                                          &cleared);
        ASSERT_TRUE(RunLoopUntil([&] { return cleared; }, 30s));
    };
    clear();
    const int watches = FileWatches();
    const auto busy = ThreadTime("storage-watch");
    const auto started = std::chrono::steady_clock::now();
    Enter(site + "/hostile/databases?count=" + std::to_string(databases));
    ASSERT_TRUE(RunLoopUntil([&] { return Site().Count("/done/databases") > 0 || stored().find("failed") != std::string::npos; }, 300s));
    ASSERT_EQ(Site().Count("/done/databases"), 1) << stored();
    const auto took = std::chrono::steady_clock::now() - started;
    RunLoopUntil([] { return false; }, 1s);  // what the desktop still has to say
    const int watched = FileWatches() - watches;
    const auto spent = ThreadTime("storage-watch") - busy;
    RecordProperty("databases_watches", watched);
    RecordProperty("databases_watch_ms", static_cast<int>(spent.count()));
    RecordProperty("databases_page_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_LE(watched, 100);
    // The sanitizers' build runs the watch's own code some ten times slower
    // (8.6 s here), but not the engine's processes: its time, and what the
    // page then stores before the watch sees it, are figures of the
    // instrumentation there, recorded and not held to the limits.
    constexpr bool instrumented =
#if defined(__SANITIZE_ADDRESS__)
        true;
#else
        false;
#endif
    if (!instrumented) {
        EXPECT_LE(spent, std::chrono::duration_cast<std::chrono::milliseconds>(took) / 10);
    }

    // What the folders of the program's data folder that are not in `before`
    // hold, but for SQLite's journals (32 KiB a database, even when empty):
    // the engine moves what the databases hold out of their journals some
    // time after the page has closed them (some 28 MiB for 2,000, at any time in
    // the next page's run), which is not what that page stores.
    const auto storedMiB = [](const std::set<std::string>& before) {
        std::uintmax_t bytes = 0;
        std::error_code missing;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(ProgramFolder(g_get_user_data_dir()), missing)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && !name.ends_with("-wal") && !name.ends_with("-shm") && !name.ends_with("-journal") &&
                !before.count(entry.path().parent_path().string()))
                bytes += entry.file_size();
        }
        return static_cast<long>(bytes >> 20);
    };
    std::set<std::string> databaseFolders;
    std::error_code missing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ProgramFolder(g_get_user_data_dir()), missing))
        if (entry.is_directory())
            databaseFolders.insert(entry.path().string());
    databaseFolders.insert(ProgramFolder(g_get_user_data_dir()));
    CapturedStderr said;
    Enter(site + "/hostile/storage?blob&mib=" + std::to_string(TEST_SITE_STORAGE_MIB * 3 / 2));
    EXPECT_TRUE(RunLoopUntil([&] { return Title() == "-"; }, 120s)) << "the pane shows the notice";
    EXPECT_NE(said.Take().find("past its share of " + std::to_string(TEST_SITE_STORAGE_MIB) + " MiB"), std::string::npos);
    const long grown = storedMiB(databaseFolders);
    RecordProperty("databases_then_blobs_grown_mib", static_cast<int>(grown));
    if (!instrumented) {
        EXPECT_LE(grown, TEST_SITE_STORAGE_MIB * 11 / 10 + 8);
    }
    // The next tests begin with nothing stored.
    clear();
}

// The domain and name of every cookie in the engine's jar, as it lists them.
std::vector<std::pair<std::string, std::string>> CookiesInJar(WebKitWebView* view)
{
    struct Read {
        bool done = false;
        std::vector<std::pair<std::string, std::string>> cookies;
    };
    // Shared with the engine's answer, which may come after the test.
    auto* read = new std::shared_ptr<Read>(std::make_shared<Read>());
    const std::shared_ptr<Read> answer = *read;
    webkit_cookie_manager_get_all_cookies(
        webkit_website_data_manager_get_cookie_manager(
            webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view))),
        nullptr, [](GObject* manager, GAsyncResult* result, gpointer data) {
            auto* read = static_cast<std::shared_ptr<Read>*>(data);
            GList* all = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
            for (GList* item = all; item; item = item->next)
                (*read)->cookies.emplace_back(soup_cookie_get_domain(static_cast<SoupCookie*>(item->data)),
                                              soup_cookie_get_name(static_cast<SoupCookie*>(item->data)));
            (*read)->done = true;
            g_list_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
            delete read;
        }, read);
    EXPECT_TRUE(RunLoopUntil([&] { return answer->done; }, 10s)) << "the engine lists its cookies";
    return answer->cookies;
}

// Clears the engine's jar of cookies; whether it is empty within ten seconds.
bool JarCleared(WebKitWebView* view)
{
    webkit_website_data_manager_clear(webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view)),
                                      WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, nullptr, nullptr);
    return RunLoopUntil([&] { return CookiesInJar(view).empty(); }, 10s);
}

// A site keeps its 180 newest cookies, whatever their paths and whoever set
// them: after a page has set 1,000 (on one path, or each on its own), or its
// requests' answers 500 (each on its own), the jar holds the newest 180 of
// the site's, and the next request carries none of the others.
TEST_F(PaneTest, ASiteKeepsItsNewest180Cookies)
{
    const struct {
        const char* page;
        const char* done;  // what the page requests once it is done
        const char* name;  // the cookies' names: NAME0 first
        int set;
    } cases[] = {
        {"/hostile/cookies?size=100", "/done/cookies", "c", 1000},
        {"/hostile/cookies?size=100&paths=1", "/done/cookies", "c", 1000},
        {"/hostile/cookie-answers", "/done/cookie-answers", "a", 500},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.page);
        ASSERT_TRUE(JarCleared(View()));
        const int done = Site().Count(test.done);
        Enter(site + test.page);
        ASSERT_TRUE(Site().WaitFor(test.done, done + 1));
        std::vector<std::string> newest;
        // Appended, not "c" + ...: GCC 12 at -O3 takes the latter for an
        // overlapping copy (-Wrestrict, a known false positive).
        for (int i = test.set - 180; i < test.set; ++i)
            newest.push_back(std::string(test.name).append(std::to_string(i)));
        std::sort(newest.begin(), newest.end());
        std::vector<std::string> kept;
        // The cap follows the engine's word that cookies changed, which comes
        // a little after they did.
        EXPECT_TRUE(RunLoopUntil([&] {
            kept.clear();
            for (const auto& [domain, cookie] : CookiesInJar(View()))
                kept.push_back(cookie);
            std::sort(kept.begin(), kept.end());
            return kept == newest;
        }, 10s)) << kept.size() << " kept, " << (kept.empty() ? "" : kept.front()) << " first";

        const std::string after = std::string("/after-cookies-") + test.name + std::to_string(done);  // one a case
        Enter(site + after);
        ASSERT_TRUE(Site().WaitFor(after));
        for (const auto& request : Site().Requests())
            if (request.target == after) {
                std::istringstream cookies(request.cookie);
                for (std::string cookie; std::getline(cookies, cookie, ';');) {
                    cookie = cookie.substr(cookie.find_first_not_of(' '));
                    EXPECT_TRUE(std::binary_search(newest.begin(), newest.end(), cookie.substr(0, cookie.find('='))))
                        << cookie.substr(0, 20);
                }
            }
    }
    // The next tests begin with an empty jar.
    EXPECT_TRUE(JarCleared(View()));
}

// Whether the engine says when its cookies change: it stops once its network
// process has been replaced (ended past its memory limit, or crashed).
bool CookieChangesReported(WebKitWebView* view)
{
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(
        webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view)));
    bool changed = false;
    const gulong handler = g_signal_connect(cookies, "changed", G_CALLBACK(+[](WebKitCookieManager*, bool* seen) {
        *seen = true;
    }), &changed);
    SoupCookie* probe = soup_cookie_new("probe", "1", "127.0.0.1", "/", 60);
    webkit_cookie_manager_add_cookie(cookies, probe, nullptr, nullptr, nullptr);
    RunLoopUntil([&] { return changed; }, 5s);
    g_signal_handler_disconnect(cookies, handler);
    webkit_cookie_manager_delete_cookie(cookies, probe, nullptr, nullptr, nullptr);
    soup_cookie_free(probe);
    return changed;
}

// 78 sites set 170 cookies each, one after another in a redirect chain, and
// then a page of the first sets one more every 20 ms: the jar keeps 3,000 at
// most, those of the sites opened last; the user's address on that site
// still reaches it within 2 s, with 180 of its cookies at most; and the
// network process idles once the page is gone. So with the engine's first
// network process, and once it has been replaced, after which the engine no
// longer says when cookies change.
TEST_F(PaneTest, ACookieFloodOfManySitesStaysBoundedAndCheap)
{
    if (!CookieChangesReported(View()))
        GTEST_SKIP() << "an earlier test had the engine's network process ended, so this process cannot try the "
                        "engine as it started; window_tests_cookie_flood runs this in a process of its own";
    Enter(site + "/more-sites?count=77");
    ASSERT_TRUE(Site().WaitFor("/more-sites?count=77"));
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "its network process replaced" : "the engine as it started");
        const std::string name = replaced ? "replaced" : "first";
        if (replaced) {
            const std::vector<pid_t> first = EngineProcesses("WebKitNetworkPr");
            ASSERT_EQ(first.size(), 1u);
            kill(first[0], SIGKILL);
            ASSERT_TRUE(RunLoopUntil([&] { return EngineProcesses("WebKitNetworkPr") != first; }, 10s));
        }
        if (replaced)
            RecordProperty("cookie_changes_reported_replaced", CookieChangesReported(View()));
        const int dripped = Site().Count("/done/cookie-drip");
        Enter(site + "/cookie-chain?at=1&last=78&count=170&to=" + site + "/hostile/cookie-drip");
        // 78 sites, each with a new page process: under the sanitizers, some 25 s.
        ASSERT_TRUE(RunLoopUntil([&] { return Site().Count("/done/cookie-drip") > dripped; }, 90s)) << [&] {
            std::string seen;
            for (const auto& request : Site().Requests())
                seen += request.host + request.target.substr(0, 40) + "\n";
            return seen + Uri() + " " + Title();
        }();

        // While the page sets its cookies, the bookkeeping costs as they do.
        const std::vector<pid_t> network = EngineProcesses("WebKitNetworkPr");
        ASSERT_EQ(network.size(), 1u);
        const auto dripStarted = ProcessorTime(network[0]);
        RunLoopUntil([] { return false; }, 1s);
        const auto dripping = ProcessorTime(network[0]) - dripStarted;
        RecordProperty("dripping_network_ms_" + name, static_cast<int>(dripping.count()));
        EXPECT_LE(dripping, 250ms) << "the network process's time in a second of one cookie every 20 ms";

        const std::string after = "/after-flood-" + name;
        const auto started = std::chrono::steady_clock::now();
        Enter(site + after);
        ASSERT_TRUE(Site().WaitFor(after));
        const auto took = std::chrono::steady_clock::now() - started;
        RecordProperty("flood_load_ms_" + name,
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_LT(took, 2s);
        for (const auto& request : Site().Requests())
            if (request.target == after) {
                EXPECT_LE(std::count(request.cookie.begin(), request.cookie.end(), '='), 180) << "cookies sent";
            }

        ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + after && !webkit_web_view_is_loading(View()); }));
        // Within a few seconds, a whole second in which it takes 50 ms at most.
        std::chrono::milliseconds busy{};
        for (int second = 0; second < 5 && (second == 0 || busy > 50ms); ++second) {
            const auto before = ProcessorTime(network[0]);
            RunLoopUntil([] { return false; }, 1s);
            busy = ProcessorTime(network[0]) - before;
        }
        RecordProperty("idle_network_ms_" + name, static_cast<int>(busy.count()));
        EXPECT_LE(busy, 50ms) << "the network process's time in a second, once the page is gone";

        std::map<std::string, int> bySite;
        const auto cookies = CookiesInJar(View());
        for (const auto& [domain, cookie] : cookies)
            ++bySite[domain];
        EXPECT_LE(cookies.size(), 3000u);
        EXPECT_GE(cookies.size(), 2000u) << "what fits is kept";
        EXPECT_LE(bySite["127.0.0.1"], 180);
        EXPECT_EQ(bySite["127.0.0.78"], 170) << "the site opened last in the chain keeps all";
        EXPECT_EQ(bySite["127.0.0.2"], 0) << "the site opened first in the chain goes first";
        // The next case, and the next tests, begin with an empty jar.
        EXPECT_TRUE(JarCleared(View()));
    }
}

// A socket bound to a free port on 127.0.0.1, and that port.
int BoundToFreePort(int& port)
{
    const int bound = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(bound, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(bound, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return bound;
}

// A port on 127.0.0.1 that nothing listens on, free when asked.
int FreePort()
{
    int port = 0;
    close(BoundToFreePort(port));
    return port;
}

// A server on 127.0.0.1 that never says a word. A silent one leaves each
// connection to the kernel, which completes it, and never reads from it; a
// resetting one takes each, reads what the client says first, and then resets
// it: a secure server that fails before it sends any certificate.
class MuteServer {
public:
    enum class Then { Wait, Reset };
    explicit MuteServer(Then then) : socket_(BoundToFreePort(port_))
    {
        listen(socket_, 16);
        if (then == Then::Reset)
            thread_ = std::thread([this] {
                for (int client; (client = accept(socket_, nullptr, nullptr)) >= 0;) {
                    char hello[512];
                    (void)!read(client, hello, sizeof hello);
                    const linger reset{1, 0};
                    setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    close(client);
                }
            });
    }
    ~MuteServer()
    {
        shutdown(socket_, SHUT_RDWR);  // accept() returns
        if (thread_.joinable())
            thread_.join();
        close(socket_);
    }
    MuteServer(const MuteServer&) = delete;
    MuteServer& operator=(const MuteServer&) = delete;
    int Port() const { return port_; }

private:
    int port_ = 0;
    int socket_;
    std::thread thread_;
};

// Every top-level load that fails shows the pane's notice: the cause in plain
// words in Chinese and then in English, then the address. A load that the
// engine failed is shown as the page at the failed address, with the engine's
// own message (a page whose process the engine ended on its way has none); one
// that it refused without a word (a port browsers do not use, for which it
// shows an empty page) as a blank page.
TEST_F(PaneTest, AFailedLoadSaysWhyInBothLanguages)
{
    const MuteServer silent(MuteServer::Then::Wait), resetting(MuteServer::Then::Reset);
    const struct {
        std::string address;
        const Message& says;
        bool failedThere = true;  // shown as the page at the address
        bool engineWords = true;  // with the engine's message
    } cases[] = {
        {"http://korvane-no-such-host.invalid/", Messages::NameNotResolved},
        {"http://127.0.0.1:" + std::to_string(FreePort()) + "/", Messages::ConnectionRefused},
        {"https://127.0.0.1:" + std::to_string(Site().TlsPort()) + "/never-reached", Messages::CertificateNotTrusted},
        // The engine gives up on it by itself after 10 s, before the pane's own limit.
        {"https://127.0.0.1:" + std::to_string(silent.Port()) + "/", Messages::NoAnswer},
        {site + "/loop", Messages::TooManyRedirects},
        {"https://127.0.0.1:" + std::to_string(resetting.Port()) + "/", Messages::NoSecureConnection},
        // The engine ends the page's process when its server sends it to a
        // local file, and says nothing more of why.
        {site + "/redirect?to=file:///etc/hostname", Messages::EndedWhileLoading, true, false},
        {"http://127.0.0.1:1/", Messages::RefusedPort, false, false},
        {"http://127.0.0.1:9/", Messages::RefusedPort, false, false},
    };
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.address);
        if (failing.address.find(".invalid") != std::string::npos && !g_getenv("KORVANE_TEST_NO_DNS")) {
            // Looking the name up would ask the machine's DNS server, off this machine.
            // Said on the line that ./test.sh gathers into its summary.
            std::cout << "Skipped: the failed load of an unknown name: a mount namespace without DNS (tests/support/no-dns) "
                         "needs root; run ./test.sh as root\n";
            continue;
        }
        Enter(site + "/before");
        ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + "/before" && !webkit_web_view_is_loading(View()); }));
        Enter(failing.address);
        ASSERT_TRUE(RunLoopUntil([&] { return PageText().find(failing.says.english) != std::string::npos; }, 20s)) << PageText();
        ASSERT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }));
        const std::string text = PageText();
        const auto chinese = text.find(failing.says.chinese), english = text.find(failing.says.english);
        const auto address = text.find(failing.address, english);
        EXPECT_LT(chinese, english) << text;
        ASSERT_NE(address, std::string::npos) << text;
        EXPECT_EQ(Title(), "-") << "the pane's notice";
        if (!failing.failedThere) {
            EXPECT_EQ(Uri(), "about:blank");
            continue;
        }
        if (failing.engineWords) {
            EXPECT_NE(text.find_first_not_of(" \n", address + failing.address.size()), std::string::npos)
                << "the engine's message: " << text;
        }
        EXPECT_EQ(Uri(), failing.address) << "shown as the page at that address, which F5 tries again";
    }
    // Nothing offers a way past the certificate: the site never got the request.
    EXPECT_EQ(Site().Count("/never-reached"), 0);
}

// A server silent for the limit (60 s, in the test build less) gets a bar over
// the page that names it, while the load goes on: when the server answers, its
// page shows; Escape stops it; the user's next address wins at any time. A
// server that answers at once and then sends a little at a time, never silent
// that long, is never named, however long it takes.
TEST_F(PaneTest, AServerSilentForTheLimitIsNamedWhileItsLoadGoesOn)
{
    const std::chrono::seconds limit(TEST_ANSWER_LIMIT_S);
    const auto silenceBar = [&] { return Drawn("silence-bar"); };
    const std::string never = site + "/slow?ms=600000";
    Enter(never);
    ASSERT_TRUE(Site().WaitFor("/slow?ms=600000"));
    Enter(site + "/after-never");
    ASSERT_TRUE(Site().WaitFor("/after-never")) << "进入 wins";
    ASSERT_TRUE(WaitUntilLoaded());

    // A server that answers a little after the limit.
    const std::string late = site + "/slow?ms=" + std::to_string(std::chrono::milliseconds(limit + 3s).count());
    Enter(late);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunLoopUntil([&] { return silenceBar() != nullptr; }, limit + 5s)) << "the bar";
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_GT(waited, limit - 1s);
    EXPECT_LT(waited, limit + 2s);
    const std::string text = Text(silenceBar());
    const Message says = Messages::SilentFor(TEST_ANSWER_LIMIT_S);
    EXPECT_NE(text.find(says.chinese), std::string::npos) << text;
    EXPECT_NE(text.find(says.english), std::string::npos) << text;
    EXPECT_NE(text.find(late), std::string::npos) << text;
    EXPECT_TRUE(webkit_web_view_is_loading(View())) << "the load goes on";
    EXPECT_TRUE(RunLoopUntil([&] { return Uri() == late && Title() == "Test page" && !webkit_web_view_is_loading(View()); }, 10s))
        << "the late answer is shown";
    EXPECT_EQ(silenceBar(), nullptr);

    // Escape in the pane stops a load whose server stays silent.
    Enter(never);
    ASSERT_TRUE(RunLoopUntil([&] { return silenceBar() != nullptr; }, limit + 5s));
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 600, 300);  // the keyboard into the pane, on the page still shown
    PressKey(GDK_KEY_Escape);
    EXPECT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()) && silenceBar() == nullptr; }, 5s));

    // A byte every third of the limit, for a third longer than the limit.
    const auto every = std::chrono::milliseconds(limit) / 3;
    const std::string drip = site + "/drip?every=" + std::to_string(every.count()) + "&count=4";
    Enter(drip);
    bool named = false;
    EXPECT_TRUE(RunLoopUntil([&] {
        named |= silenceBar() != nullptr;
        return Uri() == drip && !webkit_web_view_is_loading(View());
    }, 3 * limit));
    EXPECT_FALSE(named);
    EXPECT_EQ(Title(), "Drip");
}

// The progress line: along the top edge of the pane, over the page, while a
// slow page loads, with the load's progress for assistive technologies; gone
// once it has loaded.
TEST_F(PaneTest, AThinLineShowsWhileAPageLoads)
{
    // Shown: drawn, and so placed. A line shown while the pane is mapped is
    // mapped at once, and placed at the next frame, before it is drawn.
    GtkWidget* line = nullptr;
    const auto drawnLine = [&] {
        if (!line) {
            line = ProgressLine();
            if (line)
                g_signal_connect(line, "draw", G_CALLBACK(+[](GtkWidget* drawn, cairo_t*, gpointer) {
                                     g_object_set_data(G_OBJECT(drawn), "test-drawn", GINT_TO_POINTER(TRUE));
                                     return FALSE;
                                 }), nullptr);
        }
        return line && gtk_widget_get_mapped(line) && g_object_get_data(G_OBJECT(line), "test-drawn");
    };
    Enter(site + "/slow?ms=3000");
    ASSERT_TRUE(RunLoopUntil(drawnLine, 5s)) << "shown while the page loads";
    int lineX = 0, lineY = 0, pageX = 0, pageY = 0;  // in the window
    GtkWidget* window = GTK_WIDGET(form.Window().gobj());
    gtk_widget_translate_coordinates(line, window, 0, 0, &lineX, &lineY);
    gtk_widget_translate_coordinates(GTK_WIDGET(View()), window, 0, 0, &pageX, &pageY);
    EXPECT_EQ(std::pair(lineX, lineY), std::pair(pageX, pageY)) << "at the top edge";
    EXPECT_EQ(gtk_widget_get_allocated_width(line), gtk_widget_get_allocated_width(GTK_WIDGET(View())));
    EXPECT_LE(gtk_widget_get_allocated_height(line), 4) << "thin";
    EXPECT_EQ(gtk_widget_get_allocated_height(GTK_WIDGET(View())), gtk_widget_get_allocated_height(Overlay()))
        << "the page keeps all its space";
    AtkObject* accessible = gtk_widget_get_accessible(line);
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_PROGRESS_BAR);
    double value = 0;
    g_autofree gchar* said = nullptr;
    atk_value_get_value_and_text(ATK_VALUE(accessible), &value, &said);
    EXPECT_GT(value, 0.0);
    EXPECT_LT(value, 1.0) << "not yet loaded";
    EXPECT_TRUE(gtk_widget_get_mapped(line)) << "still loading";
    ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + "/slow?ms=3000" && !webkit_web_view_is_loading(View()); }, 10s));
    EXPECT_TRUE(RunLoopUntil([&] { return !gtk_widget_get_visible(line); }, 2s)) << "gone once loaded";

    // An address that only moves within the page loads nothing: the line goes at once.
    const int asked = Site().Count("/slow?ms=3000");
    Enter(site + "/slow?ms=3000#further");
    ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + "/slow?ms=3000#further"; }, 2s)) << Uri();
    EXPECT_TRUE(RunLoopUntil([&] { return !gtk_widget_get_visible(line); }, 1s)) << "gone";
    EXPECT_EQ(Site().Count("/slow?ms=3000"), asked) << "nothing loaded";
}

// Ctrl with the wheel zooms the page in and out, and the wheel alone leaves
// the zoom; Escape stops a page that is loading. Real input, with the pointer
// and the keyboard focus in the pane.
TEST_F(PaneTest, CtrlWithTheWheelZoomsAndEscapeStopsALoad)
{
    Enter(site + "/before");
    ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + "/before" && !webkit_web_view_is_loading(View()); }));
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 300, 300);
    const auto zoom = [&] { return webkit_web_view_get_zoom_level(View()); };
    ClickHolding(4, {GDK_KEY_Control_L});
    EXPECT_TRUE(RunLoopUntil([&] { return zoom() > 1.05; }, 2s)) << zoom();
    ClickHolding(5, {GDK_KEY_Control_L});
    ClickHolding(5, {GDK_KEY_Control_L});
    EXPECT_TRUE(RunLoopUntil([&] { return zoom() < 0.95; }, 2s)) << zoom();
    // The wheel alone, then Ctrl with it: input is handled in order, so once the
    // zoom has changed, both have been; only the second zoomed.
    const double zoomed = zoom();
    ClickHolding(4, {});
    ClickHolding(5, {GDK_KEY_Control_L});
    ASSERT_TRUE(RunLoopUntil([&] { return zoom() != zoomed; }, 2s));
    EXPECT_LT(zoom(), zoomed) << "the wheel alone scrolls";
    PressKey(GDK_KEY_0, {GDK_KEY_Control_L});
    EXPECT_TRUE(RunLoopUntil([&] { return zoom() == 1.0; }, 2s)) << zoom();

    const int asked = Site().Count("/slow?ms=3000");
    Enter(site + "/slow?ms=3000");
    ASSERT_TRUE(Site().WaitFor("/slow?ms=3000", asked + 1));
    ASSERT_TRUE(webkit_web_view_is_loading(View()));
    PressKey(GDK_KEY_Escape);
    EXPECT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }, 1s)) << "stopped";
    EXPECT_EQ(Uri(), site + "/before") << "the page stays";
}

// Alt+Left, Alt+Right and Ctrl with the wheel go to the page first. An editor
// that takes them keeps them, and its own place in the pane's history: the
// mouse's back button still goes back. A page that leaves them goes back,
// forward and zooms, and is not scrolled by the zooming wheel. What a page
// makes up of them itself does nothing.
TEST_F(PaneTest, AltArrowsAndCtrlWithTheWheelGoToThePageFirst)
{
    const auto zoom = [&] { return webkit_web_view_get_zoom_level(View()); };
    const auto loaded = [&](const std::string& address) {
        return RunLoopUntil([&] { return Uri() == address && !webkit_web_view_is_loading(View()); });
    };
    const std::string before = site + "/before", editor = site + "/honest/editor", tall = site + "/honest/tall";
    Enter(before);
    ASSERT_TRUE(loaded(before));

    // Kept: each press reaches the page, and once the page has answered
    // (Evaluate), the pane is where it was.
    Enter(editor);
    ASSERT_TRUE(loaded(editor));
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 600, 100);
    const struct {
        const char* press;
        std::function<void()> send;
        const char* kept;
    } presses[] = {
        {"Alt+Left", [] { PressKey(GDK_KEY_Left, {GDK_KEY_Alt_L}); }, "/kept/ArrowLeft"},
        {"Alt+Right", [] { PressKey(GDK_KEY_Right, {GDK_KEY_Alt_L}); }, "/kept/ArrowRight"},
        {"Ctrl with the wheel", [] { ClickHolding(5, {GDK_KEY_Control_L}); }, "/kept/wheel"},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.press);
        const int kept = Site().Count(press.kept);
        press.send();
        ASSERT_TRUE(Site().WaitFor(press.kept, kept + 1));
        EXPECT_EQ(Evaluate("String(scrollY)"), "0");
        EXPECT_EQ(Uri(), editor);
        EXPECT_EQ(zoom(), 1.0);
    }
    Click(*Glib::wrap(GTK_WIDGET(View())), 8, 600, 100);
    EXPECT_TRUE(loaded(before)) << "the mouse's back button is the pane's";

    // Left alone: the pane acts.
    Enter(tall);
    ASSERT_TRUE(loaded(tall));
    Click(*Glib::wrap(GTK_WIDGET(View())), 1, 600, 100);
    ClickHolding(5, {GDK_KEY_Control_L});  // down: the wheel alone scrolls the page down
    EXPECT_TRUE(RunLoopUntil([&] { return zoom() < 0.95; }, 2s)) << zoom();
    EXPECT_EQ(Evaluate("String(scrollY)"), "0") << "zoomed, not scrolled";
    PressKey(GDK_KEY_0, {GDK_KEY_Control_L});
    EXPECT_TRUE(RunLoopUntil([&] { return zoom() == 1.0; }, 2s)) << zoom();
    ClickHolding(5, {});
    EXPECT_TRUE(RunLoopUntil([&] { return Evaluate("String(scrollY)") != "0"; }, 2s)) << "the wheel alone scrolls";
    PressKey(GDK_KEY_Left, {GDK_KEY_Alt_L});
    EXPECT_TRUE(loaded(before)) << "back";
    PressKey(GDK_KEY_Right, {GDK_KEY_Alt_L});
    EXPECT_TRUE(loaded(tall)) << "forward";

    // Made up by the page: nothing, with the user's last press long spent.
    Enter(site + "/hostile/fake-keys");
    const int faked = Site().Count("/faked");
    ASSERT_TRUE(Site().WaitFor("/faked", faked + 1));
    Evaluate("0");
    EXPECT_EQ(Uri(), site + "/hostile/fake-keys");
    EXPECT_EQ(zoom(), 1.0);
}

// The bare engine refuses an address on a port that browsers never reach by
// showing an empty page, with no failed load and no word of why: the pane
// therefore keeps the list of those ports itself (IsOnRefusedPort) and says
// so in its notice. Should the engine come to fail such a load (with
// WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT), this fails, and the pane
// can take the engine's word instead.
// A bare view of the engine's, in a function of its own: the engine keeps a
// few blocks of each view it makes, which the leak check names by it.
[[gnu::noinline]] GtkWidget* NewBareEngineView()
{
    return webkit_web_view_new();
}

TEST_F(PaneTest, TheBareEngineRefusesARestrictedPortWithoutAWord)
{
    struct Seen {
        bool finished = false;
        std::string failed;  // the failure's domain and code, if any
    } seen;
    GtkWidget* window = gtk_offscreen_window_new();
    GtkWidget* bare = NewBareEngineView();
    gtk_container_add(GTK_CONTAINER(window), bare);
    gtk_widget_show_all(window);
    g_signal_connect(bare, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, Seen* seen) -> gboolean {
        seen->failed = std::string(g_quark_to_string(error->domain)) + " " + std::to_string(error->code);
        return FALSE;
    }), &seen);
    g_signal_connect(bare, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, Seen* seen) {
        seen->finished |= event == WEBKIT_LOAD_FINISHED;
    }), &seen);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(bare), "http://127.0.0.1:25/");
    EXPECT_TRUE(RunLoopUntil([&] { return seen.finished; }, 20s));
    EXPECT_EQ(seen.failed, "") << "the engine now says why: the pane's own list of ports can go";
    EXPECT_STREQ(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(bare)), "about:blank");
    gtk_widget_destroy(window);
}

// An element's fullscreen request (a video's button) fills the pane after
// the user's click, and never without it: the window keeps its size, its
// place and its state, and its controls stay where they are. Escape leaves
// it, and so does the user's next address; each again after the other.
//
// A page left in fullscreen has the engine wait for the next page's first
// frame, and WebKitGTK 2.50 takes that answer to its view without asking
// whether the view is still there: a process that destroys the view before
// and then runs its main loop on dies of it. The program never does (its
// view goes only once its main loop has ended); this process goes on to the
// next test's window, so the test waits for the next page to be drawn.
TEST_F(PaneTest, AnElementGoesFullscreenWithinThePaneOnTheUsersClick)
{
    GtkWidget* window = GTK_WIDGET(form.Window().gobj());
    const auto where = [&] {
        int x = 0, y = 0, buttonX = 0, buttonY = 0;
        gtk_window_get_position(GTK_WINDOW(window), &x, &y);
        gtk_widget_translate_coordinates(GTK_WIDGET(form.Button3->gobj()), window, 0, 0, &buttonX, &buttonY);
        return std::tuple(x, y, gtk_widget_get_allocated_width(window), gtk_widget_get_allocated_height(window), buttonX,
                          buttonY, gdk_window_get_state(gtk_widget_get_window(window)) & GDK_WINDOW_STATE_FULLSCREEN);
    };
    const auto before = where();
    const std::string filled = "/fullscreen/in?" + std::to_string(gtk_widget_get_allocated_width(GTK_WIDGET(View()))) +
                               "x" + std::to_string(gtk_widget_get_allocated_height(GTK_WIDGET(View())));
    for (const bool leaveByAddress : {true, false, true}) {
        SCOPED_TRACE(leaveByAddress ? "left by the user's address" : "left by Escape");
        const int refused = Site().Count("/fullscreen/refused"), in = Site().Count(filled),
                  left = Site().Count("/fullscreen/out");
        Enter(site + "/honest/fullscreen");
        ASSERT_TRUE(Site().WaitFor("/fullscreen/refused", refused + 1)) << "asked as the page comes, with no click";
        EXPECT_EQ(Site().Count("/fullscreen/enabled?true"), Site().Count("/ready/fullscreen"));
        ASSERT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }));
        Click(*Glib::wrap(GTK_WIDGET(View())), 1, 150, 75);
        ASSERT_TRUE(Site().WaitFor(filled, in + 1)) << "the element fills the pane";
        EXPECT_EQ(where(), before) << "the window as it was";
        if (leaveByAddress) {
            const int painted = Site().Count("/painted/page");
            Enter(site + "/honest/painted");
            EXPECT_TRUE(Site().WaitFor("/painted/page", painted + 1));
        } else {
            PressKey(GDK_KEY_Escape);
            EXPECT_TRUE(Site().WaitFor("/fullscreen/out", left + 1));
        }
        EXPECT_EQ(where(), before);
    }
}

// An empty page the user leaves at once for another address may commit after
// that address was asked for: it is not taken for an address the engine
// refused, whose notice would cut the user's load off.
TEST_F(PaneTest, AnEmptyPageLeftAtOnceIsNotTakenForARefusedAddress)
{
    Enter(site + "/before");
    ASSERT_TRUE(WaitUntilLoaded());
    for (int gapMs = 0; gapMs < 20; ++gapMs) {  // where the empty page commits varies with the gap
        SCOPED_TRACE(gapMs);
        Enter("about:blank");
        for (const gint64 until = g_get_monotonic_time() + gapMs * 1000; g_get_monotonic_time() < until;)
            g_main_context_iteration(nullptr, FALSE);
        const std::string next = "/after-empty-" + std::to_string(gapMs);
        Enter(site + next);
        ASSERT_TRUE(Site().WaitFor(next)) << "the pane shows " << Uri() << ": " << PageText();
        ASSERT_TRUE(WaitUntilLoaded());
    }
}

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

TEST_F(PaneTest, HostileAddressesNeitherCrashNorHang)
{
    CapturedStderr warnings;
    const std::string huge = site + "/huge?" + std::string(1 << 20, 'a');
    const std::string hostile[] = {
        huge,
        std::string(1 << 20, ' '),
        site + "/control\x01\x02\x7f?\x1b[31m",
        "javascript:document.title='typed script'",
        "file:///etc/passwd",
        "file:///dev/zero",
        "about:blank",
        "data:text/html,<h1>data</h1>",
        "view-source:" + site + "/",
        "http://",
        "://",
        "\t\n",
        "http://user:pass@127.0.0.1:" + std::to_string(TEST_PORT) + "/with-credentials",
    };
    // Every title the pane's pages take, to see that no typed script ran.
    std::vector<std::string> titles;
    const gulong watch = g_signal_connect(View(), "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, std::vector<std::string>* seen) {
                                              const char* title = webkit_web_view_get_title(view);
                                              seen->emplace_back(title ? title : "");
                                          }),
                                          &titles);
    for (const auto& address : hostile) {
        const auto row = &address - hostile;
        SCOPED_TRACE(address.substr(0, 60));
        Enter(address);
        // Whatever the address does (loads, fails, is refused or ignored) is
        // over when the pane stops loading; then the user's next address loads.
        RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }, 5s);
        const std::string next = "/after-hostile-" + std::to_string(row);
        Enter(site + next);
        EXPECT_TRUE(Site().WaitFor(next)) << "the pane still loads the user's address; it shows " << Uri() << ": " << PageText();
        EXPECT_TRUE(RunLoopUntil([&] { return Uri() == site + next && Title() == "Test page"; }, 10s));
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "typed script"), 0) << "the typed script ran";
    }
    g_signal_handler_disconnect(View(), watch);

    // Text that is not UTF-8, pasted into the address box.
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    static const char invalid[] = "http://127.0.0.1/\xff\xfe\xc3\x28";
    GtkTargetEntry utf8{const_cast<gchar*>("UTF8_STRING"), 0, 0};
    gtk_clipboard_set_with_data(
        clipboard, &utf8, 1,
        [](GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
            gtk_selection_data_set(data, gdk_atom_intern("UTF8_STRING", FALSE), 8,
                                   reinterpret_cast<const guchar*>(invalid), sizeof invalid - 1);
        },
        nullptr, nullptr);
    form.Edit2->set_text("");
    form.Edit2->paste_clipboard();
    RunLoopFor(300ms);
    EXPECT_TRUE(form.Edit2->get_text().validate());
    form.Button3->clicked();
    EXPECT_NE(warnings.Take().find("Error converting selection from UTF8_STRING"), std::string::npos)
        << "GDK's own warning for the pasted text";

    // Thousands of clicks in a row: after the first few hundred, memory stays where it is.
    form.Edit2->set_text(site + "/clicked");
    const auto clickRepeatedly = [&](int times) {
        for (int i = 0; i < times; ++i) {
            form.Button3->clicked();
            if (i % 100 == 0)
                RunLoopFor(10ms);
        }
        return WaitUntilLoaded();
    };
    ASSERT_TRUE(clickRepeatedly(500));
    const long before = ResidentKilobytes();
    ASSERT_TRUE(clickRepeatedly(3000));
    const long growth = ResidentKilobytes() - before;
    RecordProperty("rss_growth_kb", static_cast<int>(growth));
    EXPECT_LT(growth, 32 * 1024) << "memory stays bounded";

    const std::string last = "/still-working";
    Enter(site + last);
    ASSERT_TRUE(Site().WaitFor(last));
    EXPECT_TRUE(RunLoopUntil([&] { return Uri() == site + last && !webkit_web_view_is_loading(View()); }));
}

// A page that asks for a password, itself or from frames, never holds the
// pane: the user's next address loads within two seconds and the engine's
// password dialog goes with the page.
TEST_F(PaneTest, APageAskingForAPasswordNeverHoldsThePane)
{
    const std::string cases[] = {site + "/hostile/auth", site + "/hostile/auth-frames"};
    for (const auto& asking : cases) {
        SCOPED_TRACE(asking);
        int asked = 0;
        const gulong watch = g_signal_connect(View(), "authenticate", G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest*, int* count) {
                                                  ++*count;
                                                  return FALSE;  // as the engine would: its dialog in the pane
                                              }),
                                              &asked);
        Enter(asking);
        ASSERT_TRUE(RunLoopUntil([&] { return asked > 0; }, 10s)) << "the page asked for a password";
        RunLoopFor(1s);  // the frames' page asks again meanwhile
        const std::string after = "/after-auth-" + std::to_string(&asking - cases);
        const auto clicked = std::chrono::steady_clock::now();
        Enter(site + after);
        ASSERT_TRUE(Site().WaitFor(after));
        EXPECT_LT(std::chrono::steady_clock::now() - clicked, 2s);
        EXPECT_TRUE(RunLoopUntil([&] { return Uri() == site + after && Title() == "Test page"; }, 5s));
        g_signal_handler_disconnect(View(), watch);
        EXPECT_EQ(DialogsShown(), 0) << "no dialog is left over the page";
    }
}

// A page's dialogs and requests for a password show in the pane, but leave the
// keyboard focus where the user has it: what the user types in the address box
// stays there. The user's click on the dialog reaches it.
TEST_F(PaneTest, APageDialogLeavesTheKeyboardFocusWhereTheUserHasIt)
{
    for (const char* page : {"/hostile/auth-frames", "/hostile/alerts"}) {
        SCOPED_TRACE(page);
        Enter(site + page);
        form.Edit2->grab_focus();
        form.Edit2->set_text("");
        ASSERT_TRUE(RunLoopUntil([&] { return DialogsShown() > 0; }, 10s)) << "the page's dialog shows";
        EXPECT_EQ(form.Window().get_focus(), form.Edit2) << "the focus stays in the address box";
        PressKey(GDK_KEY_k);
        EXPECT_TRUE(RunLoopUntil([&] { return form.Edit2->get_text() == "k"; }, 5s)) << form.Edit2->get_text().raw();
        // The page's own dialog's, or the engine's, in the view.
        const std::vector<GtkWidget*> controls = PageDialog() ? Controls(PageDialog()) : Controls(Overlay());
        ASSERT_FALSE(controls.empty());
        GtkWidget* control = controls.front();  // the name box, or the button OK
        // On screen, where a click can reach it: on a slow machine the dialog
        // may show a moment before it is laid out.
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(control) && gtk_widget_get_allocated_width(control) > 1; }, 5s));
        bool answered = false;  // the button OK, clicked, closes its dialog
        const gulong watch = g_signal_connect(control, "destroy", G_CALLBACK(+[](GtkWidget*, bool* gone) { *gone = true; }), &answered);
        Click(*Glib::wrap(control));
        EXPECT_TRUE(RunLoopUntil([&] {
            return answered || (form.Window().get_focus() && form.Window().get_focus()->gobj() == control);
        }, 5s)) << "the user's click reaches the dialog";
        if (!answered)
            g_signal_handler_disconnect(control, watch);
    }
    Enter(site + "/after-dialogs");
    EXPECT_TRUE(RunLoopUntil([&] { return Uri() == site + "/after-dialogs" && DialogsShown() == 0; }));
}

// A cookie that a frame from another site sets is refused; the same cookie set
// by that site's own page is kept.
TEST_F(PaneTest, CookiesFromThirdPartiesAreRefused)
{
    const std::string other = "http://localhost:" + std::to_string(TEST_PORT);
    const std::string run = std::to_string(getpid());
    const auto cookieSent = [&](const std::string& set) {
        Enter(site + "/before");
        EXPECT_TRUE(RunLoopUntil([&] { return Uri() == site + "/before" && !webkit_web_view_is_loading(View()); }));
        Enter(set);
        EXPECT_TRUE(Site().WaitFor(set.substr(set.rfind('/'))));
        EXPECT_TRUE(RunLoopUntil([&] { return !webkit_web_view_is_loading(View()); }));
        return CookieSentTo(other);
    };
    const std::string third = "third" + run, first = "first" + run;
    EXPECT_EQ(cookieSent(site + "/frame?to=" + other + "/set-cookie?name=" + third).find(third), std::string::npos)
        << "the frame's cookie was kept";
    EXPECT_NE(cookieSent(other + "/set-cookie?name=" + first).find(first), std::string::npos)
        << "the site's own cookie was refused";
}

// Ctrl+Shift+Delete in the page asks, in a window of the program's own over
// the program's window, whether to clear what sites stored: "Cancel" clears
// nothing, "Clear" every site's cookies and service workers among the rest.
TEST_F(PaneTest, WhatSitesStoredIsClearedOnlyOnTheUsersAnswer)
{
    const std::string cookie = "stored" + std::to_string(getpid());
    Enter(site + "/set-cookie?name=" + cookie);
    ASSERT_TRUE(Site().WaitFor("/set-cookie?name=" + cookie));
    Enter(site + "/sw/install");
    ASSERT_TRUE(Site().WaitFor("/ready/sw-installed"));
    // Whether the worker answers in the site's place, and whether the site gets the cookie.
    const auto stored = [&] {
        const int asked = Site().Count("/sw/answered");
        Enter(site + "/sw/answered");
        EXPECT_TRUE(RunLoopUntil([&] {
            return Uri() == site + "/sw/answered" && !webkit_web_view_is_loading(View()) &&
                   (Title() == "From the worker" || Site().Count("/sw/answered") > asked);
        }, 10s)) << Title();
        const bool worker = Title() == "From the worker";
        return std::make_pair(worker, CookieSentTo(site).find(cookie) != std::string::npos);
    };
    ASSERT_EQ(stored(), std::make_pair(true, true)) << "the worker answers and the site gets its cookie";

    const auto ask = [&]() -> GtkDialog* {
        Click(*form.CppWebBrowser1, 1, 700, 300);  // the keyboard in the page
        PressKey(GDK_KEY_Delete, {GDK_KEY_Control_L, GDK_KEY_Shift_L});
        GtkWidget* asking = nullptr;
        RunLoopUntil([&] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* window = windows; window; window = window->next)
                if (g_str_equal(gtk_widget_get_name(GTK_WIDGET(window->data)), "clear-site-data") &&
                    gtk_widget_get_mapped(GTK_WIDGET(window->data)))
                    asking = GTK_WIDGET(window->data);
            g_list_free(windows);
            return asking != nullptr;
        }, 5s);
        return asking ? GTK_DIALOG(asking) : nullptr;
    };
    const auto answer = [&](GtkDialog* asking, int response, const Message& label) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(asking, response);
        EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(button)), label.OneLine());
        // Placed by the window manager, which then gives it the keyboard: where a click reaches it.
        ASSERT_TRUE(RunLoopUntil([&] {
            return gtk_window_is_active(GTK_WINDOW(asking)) && gtk_widget_get_mapped(button) &&
                   gtk_widget_get_allocated_width(button) > 1;
        }));
        g_autoptr(GtkWidget) held = GTK_WIDGET(g_object_ref(asking));
        Click(*Glib::wrap(button));
        EXPECT_TRUE(RunLoopUntil([&] { return !gtk_widget_get_mapped(held); }, 10s)) << "the question goes";
    };
    GtkDialog* asking = ask();
    ASSERT_NE(asking, nullptr) << "the key asks";
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(asking)), form.Window().gobj()) << "over the program's window";
    answer(asking, GTK_RESPONSE_CANCEL, Messages::Cancel);
    EXPECT_EQ(stored(), std::make_pair(true, true)) << "Cancel clears nothing";

    asking = ask();
    ASSERT_NE(asking, nullptr);
    answer(asking, GTK_RESPONSE_ACCEPT, Messages::Clear);
    // Cleared in the engine's time: until it has no site's data left.
    WebKitWebsiteDataManager* storage = webkit_web_context_get_website_data_manager(webkit_web_view_get_context(View()));
    struct Fetched {
        bool done = false;
        guint sites = 0;
    };
    EXPECT_TRUE(RunLoopUntil([&] {
        // Shared with the engine's answer, which may come after the test.
        auto* fetched = new std::shared_ptr<Fetched>(std::make_shared<Fetched>());
        const std::shared_ptr<Fetched> answer = *fetched;
        webkit_website_data_manager_fetch(storage, static_cast<WebKitWebsiteDataTypes>(
            WEBKIT_WEBSITE_DATA_COOKIES | WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS), nullptr,
            [](GObject* manager, GAsyncResult* result, gpointer data) {
                auto* fetched = static_cast<std::shared_ptr<Fetched>*>(data);
                GList* sites = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
                (*fetched)->sites = g_list_length(sites);
                (*fetched)->done = true;
                g_list_free_full(sites, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
                delete fetched;
            }, fetched);
        RunLoopUntil([&] { return answer->done; }, 5s);
        return answer->done && answer->sites == 0;
    }, 10s)) << "no site's cookies or service workers left";
    EXPECT_EQ(stored(), std::make_pair(false, false)) << "the site answers itself, and gets no cookie";
}

// Where bubblewrap cannot make the engine's sandbox (this runs under
// support/failing-bwrap), the pane shows no page, but a notice that says why, in
// both languages, and what the user can do; the address box loads nothing.
TEST(FailingSandbox, ThePaneSaysWhyItShowsNoPage)
{
    if (!g_getenv("KORVANE_TEST_FAILING_BWRAP"))
        GTEST_SKIP() << "bubblewrap works here; window_tests_failing_sandbox runs this where it does not";
    TForm1 form;
    form.DoCreate();
    ShowAndWait(form);
    GtkWidget* notice = nullptr;
    ASSERT_TRUE(RunLoopUntil([&] { return (notice = gtk_bin_get_child(GTK_BIN(form.CppWebBrowser1->gobj()))); }, 20s));
    ASSERT_TRUE(GTK_IS_LABEL(notice)) << G_OBJECT_TYPE_NAME(notice);
    EXPECT_EQ(form.CppWebBrowser1->View(), nullptr);
    EXPECT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(notice); }));
    const std::string text = gtk_label_get_text(GTK_LABEL(notice));
    const Message says = Messages::NoSandbox("bwrap: No permissions to create new namespace (the tests' failing stand-in)");
    EXPECT_EQ(text, says.Paragraphs());
    const int width = gtk_widget_get_allocated_width(notice);
    int height = 0;
    gtk_widget_get_preferred_height_for_width(notice, width, &height, nullptr);
    EXPECT_LE(width, form.CppWebBrowser1->get_allocated_width());
    EXPECT_LE(height, form.CppWebBrowser1->get_allocated_height()) << "the whole notice fits in the pane";

    form.Edit2->set_text(site + "/without-sandbox");
    form.Button3->clicked();
    RunLoopFor(500ms);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(form.CppWebBrowser1->gobj())), notice) << "still the notice";
    EXPECT_EQ(form.CppWebBrowser1->View(), nullptr);
}

// Where bubblewrap stops working after the first page (this runs under
// support/late-failing-bwrap), a load that needs a new page process ends
// nothing: it goes nowhere, the pane says why over the page and on standard
// error, the page takes no input, and the user's next address tries again.
class LateSandboxFailure : public PaneTest {
protected:
    void SetUp() override
    {
        if (!g_getenv("KORVANE_TEST_BWRAP_FAILS"))
            GTEST_SKIP() << "bubblewrap works throughout here; window_tests_late_sandbox runs this where it stops";
        PaneTest::SetUp();
    }
};

TEST_F(LateSandboxFailure, ALoadThatNeedsANewProcessWaitsForItsSandbox)
{
    const char* fails = g_getenv("KORVANE_TEST_BWRAP_FAILS");
    WebKitWebView* view = View();
    const std::string other = "http://localhost:" + std::to_string(TEST_PORT);
    const auto shows = [&](const std::string& address) {
        return RunLoopUntil([&] { return Uri() == address && !webkit_web_view_is_loading(view); });
    };
    const auto notice = [&]() -> GtkWidget* {
        GtkWidget* drawn = Drawn("sandbox-notice");
        return drawn && gtk_widget_get_mapped(drawn) ? drawn : nullptr;
    };
    const std::string said = "bwrap: No permissions to create new namespace (the tests' failing stand-in)";
    const struct {
        const char* load;
        std::string shown;                   // the page before
        std::function<void()> needsProcess;  // with bubblewrap failing
        std::string never;                   // what the site never gets
    } cases[] = {
        {"the page's server sends it to another site", site + "/late/before-redirect",
         [&] { Enter(site + "/redirect?to=" + other + "/late/redirected"); }, "/late/redirected"},
        {"the user's address of another site", site + "/late/before-address",
         [&] { Enter(other + "/late/address"); }, "/late/address"},
        {"any load after the page's process ended", other + "/late/before-ending",
         [&] { webkit_web_view_terminate_web_process(view); }, ""},
    };
    for (const auto& load : cases) {
        SCOPED_TRACE(load.load);
        Enter(load.shown);
        ASSERT_TRUE(shows(load.shown));
        ASSERT_TRUE(g_file_set_contents(fails, "", 0, nullptr));
        CapturedStderr errors;
        load.needsProcess();
        ASSERT_TRUE(RunLoopUntil([&] { return notice() != nullptr; }, 10s)) << "the notice shows";
        EXPECT_EQ(Text(notice()), Messages::NoSandbox(said).Paragraphs() + "\n");
        EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(view))) << "the page takes no input";
        RunLoopFor(500ms);
        if (!load.never.empty()) {
            EXPECT_EQ(Site().Count(load.never), 0);
        }
        const std::string output = errors.Take();
        EXPECT_NE(output.find(std::string(g_get_prgname()) + ": the web engine's sandbox cannot start, so no page is shown: " +
                              said + "\n"), std::string::npos) << output;
        Enter(other + "/late/still-failing");
        RunLoopFor(500ms);
        EXPECT_EQ(Site().Count("/late/still-failing"), 0) << "tried again, and refused again";
        EXPECT_NE(notice(), nullptr);

        ASSERT_EQ(g_unlink(fails), 0);
        const std::string next = "/late/after-" + std::to_string(&load - cases);
        Enter(other + next);
        EXPECT_TRUE(shows(other + next)) << "the user's next address tries again";
        EXPECT_EQ(notice(), nullptr);
        EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(view)));
    }
}

} // namespace
