// The web pane under faults and hostile input: new windows, a dying web
// process, unreachable and malformed addresses, downloads, and whatever can
// be typed or pasted into the address box.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "Input.h"
#include "Loop.h"
#include "Pane.h"
#include "TestEnvironment.h"
#include "Unit1.h"
#include "platform/Application.h"

using namespace std::chrono_literals;

namespace {

const std::string site = "http://127.0.0.1:" + std::to_string(TEST_PORT);

class PaneTest : public testing::Test {
protected:
    void SetUp() override
    {
        form.DoCreate();
        ShowAndWait(form);
        ASSERT_TRUE(WaitUntilLoaded());
    }

    WebKitWebView* View() { return form.CppWebBrowser1->View(); }

    bool WaitUntilLoaded()
    {
        return RunLoopUntil([&] { return PaneSettled(*form.CppWebBrowser1); });
    }

    // Loads `address` through the address box and 进入, as a user does.
    void Enter(const std::string& address)
    {
        form.Edit2->set_text(address);
        form.Button3->clicked();
    }

    std::string Title() { return webkit_web_view_get_title(View()) ? webkit_web_view_get_title(View()) : ""; }

    std::string Uri() { return webkit_web_view_get_uri(View()) ? webkit_web_view_get_uri(View()) : ""; }

    TForm1 form;
};

// The web content processes that this test program started.
std::vector<pid_t> WebProcesses()
{
    std::vector<pid_t> found;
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
        const std::string name = line.substr(open + 1, close - open - 1);
        char state = 0;
        pid_t parent = 0;
        std::istringstream(line.substr(close + 2)) >> state >> parent;
        if (parent == getpid() && name == "WebKitWebProces" && state != 'Z')
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// On a machine without a GPU, such as this virtual display's, the pane draws
// with the engine's CPU painter rather than GL on a software rasterizer.
TEST_F(PaneTest, DrawsWithTheCpuPainterWithoutAGpu)
{
    if (g_file_test("/dev/dri", G_FILE_TEST_EXISTS))
        GTEST_SKIP() << "this machine has GPU devices";
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(View())),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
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
        EXPECT_EQ(Application->MainForm(), nullptr) << "no window of the program's own was made";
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
        const auto processes = WebProcesses();
        ASSERT_FALSE(processes.empty());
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

TEST_F(PaneTest, FailedLoadsAndDownloadsAreLeftToThePaneAndTheDesktop)
{
    struct Case {
        std::string typed;
        bool fails;                   // the pane shows the engine's error page; otherwise it keeps its page
        std::string handedToDesktop;  // a file to save goes to the desktop's browser
    };
    const Case cases[] = {
        {"http://127.0.0.1:47319/", true, ""},  // nothing listens there
        {"http://[::1/", true, ""},
        {"http://127.0.0.1:99999/", true, ""},
        {"ftp://127.0.0.1/", true, ""},
        {site + "/download", false, site + "/download"},
        {site + "/binary", false, site + "/binary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(site + "/before");
        ASSERT_TRUE(RunLoopUntil([&] { return Uri() == site + "/before" && !webkit_web_view_is_loading(View()); }));

        bool failed = false;
        const gulong watch = g_signal_connect(View(), "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, bool* flag) {
                                                  *flag = true;
                                                  return FALSE;
                                              }),
                                              &failed);
        const auto opened = Browser().Opened().size();
        Enter(c.typed);
        if (!c.handedToDesktop.empty()) {
            ASSERT_TRUE(Browser().WaitForCount(opened + 1));
            EXPECT_EQ(Browser().Opened().back(), c.handedToDesktop);
        }
        RunLoopFor(1s);
        ASSERT_TRUE(WaitUntilLoaded());
        g_signal_handler_disconnect(View(), watch);
        if (c.fails) {
            EXPECT_TRUE(failed);
        } else {
            EXPECT_EQ(Uri(), site + "/before") << "the pane keeps its page";
        }
        EXPECT_EQ(Browser().Opened().size(), opened + (c.handedToDesktop.empty() ? 0 : 1));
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
    for (const auto& address : hostile) {
        SCOPED_TRACE(address.substr(0, 60));
        Enter(address);
        RunLoopFor(300ms);
    }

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
    EXPECT_STRNE(webkit_web_view_get_title(View()), "typed script");
}

} // namespace
