// The engine module's rules that need no view: what a site is, which notice a
// failed load gets, the notice page's filling, the zoom steps and the memory a
// process holds, the folder a site stores in, the name a file is saved under,
// what the user's gesture allows, what a site has stored past its share.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>

#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CutOff.h"
#include "DownloadFiles.h"
#include "EngineLimits.h"
#include "FailedLoads.h"
#include "LaunchFailures.h"
#include "MemoryWatch.h"
#include "NoticePage.h"
#include "PaneKeys.h"
#include "Site.h"
#include "SiteBytes.h"
#include "SiteTally.h"
#include "StorageWatch.h"
#include "UserGesture.h"

namespace {

// The folder of the site that a written file belongs to, in each of the
// engine's layouts, and none for what lies outside or above them.
TEST(StorageWatch, AFileBelongsToItsSitesFolder)
{
    const std::string base = "/data/korvane", v1 = base + "/databases/indexeddb/v1", storage = base + "/storage";
    const struct {
        std::string path;
        std::string site;
    } cases[] = {
        {v1 + "/http_example.com_0/ABC/7.blob", v1 + "/http_example.com_0"},
        {v1 + "/http_example.com_0/IndexedDB.sqlite3", v1 + "/http_example.com_0"},
        {v1 + "/http_example.com_0", v1 + "/http_example.com_0"},
        {storage + "/TOP/ORIGIN/IndexedDB/ABC/1.blob", storage + "/TOP/ORIGIN"},
        {storage + "/TOP/ORIGIN", storage + "/TOP/ORIGIN"},
        {storage + "/TOP", ""},
        {storage + "/salt", ""},
        {storage, ""},
        {v1, ""},
        {v1 + "/", ""},
        {base + "/cookies.sqlite", ""},
        {base + "/storagex/TOP/ORIGIN", ""},
        {"/elsewhere/storage/TOP/ORIGIN", ""},
    };
    for (const auto& [path, site] : cases)
        EXPECT_EQ(SiteFolder(base, path), site) << path;
}

// What a site's folder holds: its files at any depth, but not SQLite's
// journals, whose content the engine counts once it is in the database.
TEST(StorageWatch, ASiteHoldsItsFilesButNotTheirJournals)
{
    g_autofree gchar* folder = g_dir_make_tmp("korvane-site-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    const std::string site = folder;
    g_mkdir(site.c_str(), 0700);
    g_mkdir((site + "/db").c_str(), 0700);
    const std::pair<const char*, size_t> files[] = {
        {"/db/IndexedDB.sqlite3", 1000}, {"/db/1.blob", 300}, {"/top", 20},
        {"/db/IndexedDB.sqlite3-wal", 5000}, {"/db/IndexedDB.sqlite3-shm", 700}, {"/db/other-journal", 90},
    };
    for (const auto& [name, size] : files)
        ASSERT_TRUE(g_file_set_contents((site + name).c_str(), std::string(size, 'x').c_str(), size, nullptr));
    EXPECT_EQ(FolderBytes(site), 1320u);
    EXPECT_EQ(FolderBytes(site + "/none"), 0u);
    for (const auto& [name, size] : files)
        g_remove((site + name).c_str());
    g_rmdir((site + "/db").c_str());
    g_rmdir(folder);
}

// What the watch says on standard error (g_printerr) from its thread, gathered.
std::mutex saidLock;
std::string said;

std::string Said()
{
    const std::lock_guard<std::mutex> held(saidLock);
    return said;
}

// Waits until `done`, ten seconds at most; whether it came.
bool WaitUntil(const std::function<bool()>& done)
{
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < end)
        g_usleep(1000);
    return done();
}

// The watch ends the pages when a site's folder grows past its share, or all
// sites' past theirs; a site whose folder has gone counts no more.
TEST(StorageWatch, EndsThePagesPastAShareAndForgetsWhatHasGone)
{
    g_autofree gchar* base = g_dir_make_tmp("korvane-storage-XXXXXX", nullptr);
    ASSERT_NE(base, nullptr);
    const std::string storage = std::string(base) + "/storage";
    const std::uintmax_t mib = 1 << 20, share = SiteStorageMiB * mib;
    g_set_printerr_handler([](const gchar* text) {
        const std::lock_guard<std::mutex> held(saidLock);
        said += text;
    });
    WatchSiteStorage(base);
    // A site's folder with a file of `bytes` (sparse: its length counts).
    const auto store = [&](const std::string& site, std::uintmax_t bytes) {
        g_mkdir_with_parents((storage + "/top/" + site + "/IndexedDB").c_str(), 0700);
        const std::string file = storage + "/top/" + site + "/IndexedDB/1.blob";
        ASSERT_TRUE(g_file_set_contents(file.c_str(), "", 0, nullptr));
        ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(bytes)), 0);
    };
    const auto clear = [&](const std::string& site) {
        const std::string folder = storage + "/top/" + site;
        g_remove((folder + "/IndexedDB/1.blob").c_str());
        g_rmdir((folder + "/IndexedDB").c_str());
        g_rmdir(folder.c_str());
    };
    const auto count = [](const std::string& text) {
        const std::string all = Said();
        size_t found = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++found;
        return found;
    };
    // Five sites with most of their share each: all sites' is passed at the fifth.
    for (const char* site : {"a", "b", "c", "d", "e"})
        store(site, share * 9 / 10);
    ASSERT_TRUE(WaitUntil([&] { return count("past all sites' share") == 1; })) << Said();
    // Four of them are cleared; a sixth stores as much, then a seventh past its own share.
    for (const char* site : {"a", "b", "c", "d"})
        clear(site);
    store("f", share * 9 / 10);
    store("g", share * 2);
    EXPECT_TRUE(WaitUntil([&] { return count("past its share") == 1; })) << Said();
    EXPECT_NE(Said().find("/storage/top/g stored " + std::to_string(2 * SiteStorageMiB) + " MiB, past its share of " +
                          std::to_string(SiteStorageMiB) + " MiB"), std::string::npos) << Said();
    EXPECT_EQ(count("past all sites' share"), 1u) << "what was cleared still counted: " << Said();
    // A site of more folders than the watch follows (a database each): what
    // one of the last of them then holds is still seen.
    const std::string wide = storage + "/top/h/IndexedDB";
    for (int folder = 0; folder < 200; ++folder) {
        const std::string database = wide + "/" + std::to_string(folder);
        g_mkdir_with_parents(database.c_str(), 0700);
        ASSERT_TRUE(g_file_set_contents((database + "/IndexedDB.sqlite3").c_str(), "x", 1, nullptr));
    }
    const std::string last = wide + "/199/1.blob";
    ASSERT_TRUE(g_file_set_contents(last.c_str(), "", 0, nullptr));
    ASSERT_EQ(truncate(last.c_str(), static_cast<off_t>(share * 2)), 0);
    EXPECT_TRUE(WaitUntil([&] { return count("past its share") == 2; })) << Said();
    EXPECT_NE(Said().find("/storage/top/h stored " + std::to_string(2 * SiteStorageMiB + 1) + " MiB"), std::string::npos)
        << Said();
    g_set_printerr_handler(nullptr);
    std::error_code failed;
    std::filesystem::remove_all(storage + "/top/h", failed);
    for (const char* site : {"e", "f", "g"})
        clear(site);
    g_rmdir((storage + "/top").c_str());
}

// A site is past its share once what it holds grows past the share and a
// twentieth, all sites once together they grow past theirs; a measure that
// does not grow is not judged, and what has gone counts no more. A followed
// folder changes its site's size by what its own files change.
TEST(SiteTally, JudgesWhatGrowsAgainstTheSharesAndForgetsWhatHasGone)
{
    using Past = SiteTally::Past;
    const std::uintmax_t share = std::uintmax_t(SiteStorageMiB) << 20, slack = share * 21 / 20,
                         all = (std::uintmax_t(AllSitesStorageMiB) << 20) * 21 / 20;
    const std::map<std::string, std::uintmax_t> none;
    const auto same = [](const std::optional<Past>& got, const std::optional<Past>& want) {
        return got.has_value() == want.has_value() &&
               (!got || (got->bytes == want->bytes && got->shareMiB == want->shareMiB && got->allSites == want->allSites));
    };
    // Each step recounts a site whole, from a tally that knows `known` of it
    // as the program started.
    const struct {
        const char* what;
        std::uintmax_t known, bytes;
        std::optional<Past> past;
    } sites[] = {
        {"up to the share and its twentieth", 0, slack, std::nullopt},
        {"a byte past it", 0, slack + 1, Past{slack + 1, SiteStorageMiB, false}},
        {"stored past it before this run, not grown", slack * 2, slack * 2, std::nullopt},
        {"the same, grown by a byte", slack * 2, slack * 2 + 1, Past{slack * 2 + 1, SiteStorageMiB, false}},
        {"the same, shrunk", slack * 2, slack, std::nullopt},
    };
    for (const auto& site : sites) {
        SCOPED_TRACE(site.what);
        SiteTally tally;
        if (site.known)
            tally.Recounted("/s/a", site.known, none, 0, true);
        EXPECT_TRUE(same(tally.Recounted("/s/a", site.bytes, none, 1), site.past));
    }

    // All sites: the one whose growth takes them past is judged, with the total.
    SiteTally tally;
    const std::uintmax_t most = share * 9 / 10;
    std::uintmax_t total = 0;
    int site = 0;
    for (; total + most <= all; total += most)
        EXPECT_FALSE(tally.Recounted("/s/" + std::to_string(site++), most, none, 1));
    EXPECT_TRUE(same(tally.Recounted("/s/" + std::to_string(site), most, none, 1), Past{total + most, AllSitesStorageMiB, true}));
    // Gone, a site counts no more: another may take its room.
    tally.Forget("/s/" + std::to_string(site));
    tally.Forget("/s/0");
    EXPECT_FALSE(tally.Recounted("/s/new", most, none, 1));

    // A followed folder: its site holds what its own files hold besides the rest.
    SiteTally folders;
    folders.Follow("/s/f/db");
    folders.Recounted("/s/f", share / 2 - 10, {{"/s/f/db", 10}}, 0, true);
    EXPECT_FALSE(folders.FolderMeasured("/s/f", "/s/f/db", true, 20, 1)) << "grown by 10, far from the share";
    EXPECT_TRUE(same(folders.FolderMeasured("/s/f", "/s/f/db", true, slack - share / 2 + 21, 2),
                     Past{slack + 1, SiteStorageMiB, false}));
    // The folder goes: its site holds the rest, and grows from there.
    EXPECT_FALSE(folders.FolderMeasured("/s/f", "/s/f/db", false, 0, 3));
    EXPECT_TRUE(same(folders.Recounted("/s/f", slack + 1, none, 4), Past{slack + 1, SiteStorageMiB, false}))
        << "the folder's bytes were taken off its site's";
    // Past half its share and growing, it is measured often, until it is still.
    EXPECT_EQ(folders.Growing(), std::set<std::string>{"/s/f"});
    EXPECT_TRUE(folders.KeepGrowing(4));
    EXPECT_FALSE(folders.KeepGrowing(5));
    EXPECT_TRUE(folders.Growing().empty());
    folders.Forget("/s/f/db");
    EXPECT_FALSE(folders.Recounted("/s/f", slack + 1, none, 6)) << "the site stays where only its folder went";
}

TEST(Site, IsTheRegistrableDomainOrTheHostItself)
{
    const struct {
        const char* host;
        const char* site;
    } cases[] = {
        {"www.example.co.uk", "example.co.uk"},
        {"a.b.example.com", "example.com"},
        {".example.com", "example.com"},  // a cookie's domain
        {"example.com", "example.com"},
        {"127.0.0.1", "127.0.0.1"},
        {"localhost", "localhost"},
        {"intranet", "intranet"},  // no public suffix
        {"co.uk", "co.uk"},        // a public suffix itself
    };
    for (const auto& c : cases)
        EXPECT_EQ(SiteOfHost(c.host), c.site) << c.host;
}

// Two addresses of one site share a page process; the scheme is part of it, the port is not.
TEST(Site, OfTwoAddressesIsTheSameAsTheEngineSeesIt)
{
    const struct {
        const char* first;
        const char* second;
        bool same;
    } cases[] = {
        {"https://www.example.co.uk/a", "https://shop.example.co.uk/b?c", true},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:9090/x", true},
        {"http://example.com/", "https://example.com/", false},
        {"https://example.com/", "https://example.org/", false},
        {"https://a.example.co.uk/", "https://b.co.uk/", false},
        {"http://localhost/", "http://127.0.0.1/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SiteOfAddress(c.first) == SiteOfAddress(c.second), c.same) << c.first << " " << c.second;
    for (const char* none : {static_cast<const char*>(nullptr), "", "not an address"})
        EXPECT_EQ(SiteOfAddress(none), "") << (none ? none : "null");
}

// An origin as the engine names it, in a dialog and a question: the scheme's
// own port left out, an address by number or of IPv6 kept whole, and an
// address with no origin named by itself.
TEST(Site, AnOriginIsNamedAsTheEngineNamesIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.example.co.uk/a?b#c", "https://www.example.co.uk"},
        {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080"},
        {"http://example.com:80/", "http://example.com"},
        {"HTTP://Example.COM/", "http://example.com"},
        {"http://[::1]:81/", "http://[::1]:81"},
        {"about:blank", "about:blank"},
        {"data:text/html,x", "data:text/html,x"},
    };
    for (const auto& [uri, origin] : cases)
        EXPECT_EQ(OriginOf(uri), origin) << uri;
    EXPECT_EQ(OriginOf(nullptr), "");
}

TEST(LaunchFailures, NamesTheCauseOnlyWhereANewProcessEndedAsItStarted)
{
    const std::string head = "a new page process ended as it started (the engine: ";
    const struct {
        const char* message;
        std::optional<std::string> cause;
    } cases[] = {
        {"readPIDFromPeer: Unexpected short read from PID socket. (This usually means the auxiliary process crashed "
         "immediately. Investigate that instead!)",
         head + "readPIDFromPeer: Unexpected short read from PID socket)"},
        {"readPIDFromPeer: Failed to read pid from PID socket: Connection reset by peer",
         head + "readPIDFromPeer: Failed to read pid from PID socket: Connection reset by peer)"},
        {"readPIDFromPeer: No pid returned on PID socket", head + "readPIDFromPeer: No pid returned on PID socket)"},
        {"Failed to read pid from child process", head + "Failed to read pid from child process)"},
        // Made before the process runs, or by something else than a launch: not contained.
        {"Unable to spawn a new child process: Failed to execute child process", std::nullopt},
        {"Failed to fully launch dbus-proxy: Socket closed", std::nullopt},
        {"Out of memory: readPIDFromPeer: ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndedAsItStarted(c.message), c.cause) << c.message;
}

// The module's g_log stands in for GLib's for the engine's libraries: what it
// does not contain goes on as it came, and a fatal call made outside the main
// loop's dispatch still ends the program.
TEST(LaunchFailures, EveryOtherCallGoesOnToGLib)
{
    std::vector<std::pair<GLogLevelFlags, std::string>> said;
    const guint handler = g_log_set_handler(
        "korvane-test", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
        [](const gchar*, GLogLevelFlags level, const gchar* message, gpointer said) {
            static_cast<std::vector<std::pair<GLogLevelFlags, std::string>>*>(said)->emplace_back(level, message);
        },
        &said);
    g_log("korvane-test", G_LOG_LEVEL_WARNING, "%s %d", "readPIDFromPeer:", 7);
    g_log("korvane-test", G_LOG_LEVEL_MESSAGE, "as %s", "it came");
    g_log_remove_handler("korvane-test", handler);
    EXPECT_EQ(said, (std::vector<std::pair<GLogLevelFlags, std::string>>{
                        {G_LOG_LEVEL_WARNING, "readPIDFromPeer: 7"}, {G_LOG_LEVEL_MESSAGE, "as it came"}}));
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the test program has GLib's threads
    EXPECT_DEATH(g_log(nullptr, G_LOG_LEVEL_ERROR, "readPIDFromPeer: No pid returned on PID socket"),
                 "No pid returned");
}

TEST(FailedLoad, SaysWhatHappenedInPlainWords)
{
    const struct {
        GQuark domain;
        int code;
        int redirects;
        const Message& says;
    } cases[] = {
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, 0, Messages::NameNotResolved},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, 0, Messages::NameNotResolved},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, 0, Messages::ConnectionRefused},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, 0, Messages::CertificateNotTrusted},
        {G_TLS_ERROR, G_TLS_ERROR_NOT_TLS, 0, Messages::NoSecureConnection},  // reset before any certificate
        {G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, 0, Messages::NoSecureConnection},
        {G_TLS_ERROR, G_TLS_ERROR_EOF, 0, Messages::NoSecureConnection},
        {SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS, 3, Messages::TooManyRedirects},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, 20, Messages::TooManyRedirects},  // fetch's limit
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, 19, Messages::NotOpened},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, 0, Messages::NoAnswer},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, 0, Messages::NoAnswer},  // the early connection gave up
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, 0, Messages::NotOpened},
    };
    for (const auto& c : cases) {
        g_autoptr(GError) error = g_error_new_literal(c.domain, c.code, "engine's words");
        SCOPED_TRACE(std::string(g_quark_to_string(c.domain)) + " " + std::to_string(c.code));
        const Notice notice = NoticeFor(error, c.redirects);
        EXPECT_EQ(notice.text.chinese, c.says.chinese);
        EXPECT_EQ(notice.text.english, c.says.english);
    }
}

// A load cancelled or replaced by the next one is neither a failure nor an
// answer; a load that became a file to save, or failed, is not cut off.
TEST(FailedLoad, OnlyACancelledOrReplacedLoadIsCutOff)
{
    const struct {
        GQuark domain;
        int code;
        bool cutOff;
    } cases[] = {
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, true},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, true},
        {WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, false},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, false},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, false},  // the engine's own, explained to the user
    };
    for (const auto& c : cases) {
        g_autoptr(GError) error = g_error_new_literal(c.domain, c.code, "");
        EXPECT_EQ(CutOff(error), c.cutOff) << g_quark_to_string(c.domain) << " " << c.code;
    }
}

// What is filled in is text, never markup, and never taken for a mark of the template.
TEST(NoticePage, FillsInItsTextsAsText)
{
    const Notice notice{{"<b>粗</b> {english}", "a & b"}, "http://x/?a=<script>alert(1)</script>", "\"quoted\" {detail}"};
    const std::string page = NoticePage(notice);
    for (const char* shown : {"&lt;b&gt;粗&lt;/b&gt; {english}", "a &amp; b", "http://x/?a=&lt;script&gt;alert(1)&lt;/script&gt;",
                              "&quot;quoted&quot; {detail}"})
        EXPECT_NE(page.find(shown), std::string::npos) << shown << "\nin\n" << page;
    for (const char* markup : {"<b>", "<script>", "{chinese}", "{address}"})
        EXPECT_EQ(page.find(markup), std::string::npos) << markup << "\nin\n" << page;
    EXPECT_LT(page.find("粗"), page.find("a &amp; b")) << "the window's language first";
}

// An address, and the engine's words that may quote it, read in the order they
// are written: what would reorder them is shown percent-encoded, as an address
// bar shows it; other text, Chinese included, as it is.
TEST(NoticePage, ShowsAddressesInTheOrderTheyAreWritten)
{
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"http://example.com/\u202Eexe.txt", "http://example.com/%E2%80%AEexe.txt"},          // right-to-left override
        {"http://\u202Dmoc.elpmaxe\u202C/", "http://%E2%80%ADmoc.elpmaxe%E2%80%AC/"},        // left-to-right override, pop
        {"http://a.example/\u2067x\u2069\u2066\u2068", "http://a.example/%E2%81%A7x%E2%81%A9%E2%81%A6%E2%81%A8"},  // isolates
        {"http://a.example/\u200E\u200F\u061C\u202A\u202B", "http://a.example/%E2%80%8E%E2%80%8F%D8%9C%E2%80%AA%E2%80%AB"},
        {"http://例子.测试/路径?q=שלום", "http://例子.测试/路径?q=שלום"},
        {"http://xn--fsqu00a.xn--0zwm56d/", "http://xn--fsqu00a.xn--0zwm56d/"},  // punycode stays punycode
    };
    for (const auto& c : cases) {
        const std::string page = NoticePage({Messages::NotOpened, c.given, std::string("Error resolving ") + c.given});
        EXPECT_NE(page.find(std::string(">") + c.shown + "<"), std::string::npos) << c.given << "\nin\n" << page;
        EXPECT_NE(page.find(std::string("Error resolving ") + c.shown), std::string::npos) << "the engine's words";
    }
}

// A file's name fits the file system (255 bytes) with the engine's
// ".wkdownload" added while it comes, keeps its extension and stays whole
// characters; beside a file of that name, it is numbered within
// the same length.
TEST(FreePath, FitsTheFileSystemAndKeepsTheExtension)
{
    g_autofree gchar* folder = g_dir_make_tmp("korvane-names-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    std::string chinese;
    for (int i = 0; i < 100; ++i)
        chinese += "报";  // three bytes each
    const auto joined = [](std::string head, const std::string& tail) { return head += tail; };
    const struct {
        std::string name, kept;  // the name asked for, and the saved name's start
        std::string ending;
    } cases[] = {
        {"report.pdf", "report", ".pdf"},
        {std::string(300, 'a') + ".txt", std::string(240, 'a'), ".txt"},
        {chinese + ".pdf", chinese.substr(0, 240), ".pdf"},
        {joined("x", chinese + ".pdf"), joined("x", chinese.substr(0, 237)), ".pdf"},  // 240 would cut a character
        {std::string(300, 'b'), std::string(244, 'b'), ""},
        {joined("c.", std::string(298, 'x')), joined("c.", std::string(242, 'x')), ""},  // no extension of 298 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        for (const std::string& mark : {std::string(), std::string(" (1)")}) {
            const std::string path = FreePath(folder, c.name);
            g_autofree gchar* name = g_path_get_basename(path.c_str());
            const std::string saved = name;
            EXPECT_LE(saved.size() + std::strlen(".wkdownload"), 255u);
            EXPECT_TRUE(g_utf8_validate(name, -1, nullptr));
            ASSERT_GE(saved.size(), mark.size() + c.ending.size());
            const std::string stem = saved.substr(0, saved.size() - mark.size() - c.ending.size());
            EXPECT_EQ(saved.substr(stem.size()), mark + c.ending) << saved;
            if (mark.empty()) {
                EXPECT_EQ(stem, c.kept);
            }
            EXPECT_EQ(c.name.rfind(stem, 0), 0u) << "the start of the name: " << saved;
            EXPECT_GE(stem.size() + 2, std::min(c.kept.size(), 244 - mark.size() - c.ending.size())) << "cut only as needed";
            ASSERT_TRUE(std::ofstream(path + ".wkdownload").good()) << "the file system takes it";
            ASSERT_TRUE(std::ofstream(path).good());
        }
    }
    g_autoptr(GDir) dir = g_dir_open(folder, 0, nullptr);
    while (const char* name = g_dir_read_name(dir)) {
        g_autofree gchar* path = g_build_filename(folder, name, nullptr);
        g_unlink(path);
    }
    g_rmdir(folder);
}

TEST(Zoom, GoesByABrowsersStepsWithinTheirEnds)
{
    const struct {
        double now;
        int direction;
        double next;
    } cases[] = {
        {1.0, 1, 1.1}, {1.0, -1, 0.9}, {1.2, 1, 1.33}, {1.33, 1, 1.5}, {0.67, -1, 0.5},
        {3.0, 1, 3.0}, {0.3, -1, 0.3},      // the ends hold
        {1.05, 1, 1.1}, {1.05, -1, 1.0},    // between two steps
        {5.0, -1, 3.0}, {0.1, 1, 0.3},      // outside them
        {2.4, 0, 1.0}, {0.5, 0, 1.0},       // back to 100 %
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NextZoomLevel(c.now, c.direction), c.next) << c.now << " " << c.direction;
}

TEST(MemoryWatch, CountsAProcesssOwnMemoryAndSwap)
{
    const struct {
        const char* status;
        long mib;
    } cases[] = {
        {"Name:\tWebKitWebProces\nVmRSS:\t 900000 kB\nRssAnon:\t 2048 kB\nRssFile:\t 500000 kB\nRssShmem:\t 1024 kB\n"
         "VmSwap:\t 1024 kB\n", 4},  // the files it maps are not its own
        {"RssAnon:\t 1535 kB\n", 1},
        {"RssAnon:\t 3145728 kB\nRssShmem:\t 0 kB\nVmSwap:\t 0 kB\n", 3072},
        {"Name:\tkthreadd\n", 0},  // a kernel thread has none of these
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FootprintMiB(c.status), c.mib) << c.status;
}

// Ends with 0 when a handle to a process that has gone leaves alone the process
// given its number since; run as the first process of a PID namespace of its
// own, where the next number can be chosen.
int HandleOfAGoneProcessEndsNoOther()
{
    const pid_t first = fork();
    if (first == 0) {
        pause();
        _exit(0);
    }
    ProcessHandle handle(first);
    if (!handle.Held())
        return 1;
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    std::ofstream("/proc/sys/kernel/ns_last_pid") << first - 1 << std::flush;
    const pid_t second = fork();
    if (second == 0) {
        pause();
        _exit(0);
    }
    if (second != first)
        return 2;  // the number could not be given again
    handle.Kill();
    usleep(100 * 1000);
    const bool alive = waitpid(second, nullptr, WNOHANG) == 0;
    kill(second, SIGKILL);
    waitpid(second, nullptr, 0);
    return alive ? 0 : 3;
}

TEST(MemoryWatch, EndsAProcessByItsHandleNeverByItsNumber)
{
    ProcessHandle live(getpid());
    ASSERT_TRUE(live.Held());
    const pid_t sleeper = fork();
    if (sleeper == 0) {
        pause();
        _exit(0);
    }
    ProcessHandle held(sleeper);
    EXPECT_FALSE(held.Ended());
    held.Kill();
    int status = 0;
    ASSERT_EQ(waitpid(sleeper, &status, 0), sleeper);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the process held is ended";
    EXPECT_TRUE(held.Ended()) << "and the handle says so";
    EXPECT_FALSE(live.Ended());

    if (geteuid() != 0) {
        std::cout << "Skipped: a handle of a gone process leaves its number's next process alone: choosing that "
                     "number needs a PID namespace of its own, which needs root; run ./test.sh as root\n";
        return;
    }
    const pid_t outer = fork();
    if (outer == 0) {
        if (unshare(CLONE_NEWPID) != 0)
            _exit(10);
        const pid_t inner = fork();  // the namespace's first process
        if (inner == 0)
            _exit(HandleOfAGoneProcessEndsNoOther());
        int innerStatus = 0;
        waitpid(inner, &innerStatus, 0);
        _exit(WIFEXITED(innerStatus) ? WEXITSTATUS(innerStatus) : 11);
    }
    ASSERT_EQ(waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no handle; 2: the number was not given again; 3: the new process was "
                                         "ended; 10, 11: no PID namespace";
}

// The user's gesture under a fake clock: what the user did, how long ago, and
// whether each kind of request is then allowed, the first time and again.
gint64 gestureNow = 0;

// A gesture on the fake clock, once the user has done `did` and `seconds` have passed.
UserGesture GestureAfter(const std::function<void(UserGesture&)>& did, double seconds)
{
    gestureNow = 1000 * G_USEC_PER_SEC;
    UserGesture gesture([] { return gestureNow; });
    did(gesture);
    gestureNow += static_cast<gint64>(seconds * G_USEC_PER_SEC);
    return gesture;
}

TEST(UserGesture, AllowsEachRequestAsItsRuleSays)
{
    using Request = UserGesture::Request;
    using Frames = UserGesture::Frames;
    using Step = std::function<void(UserGesture&)>;
    // The page is "top"; "child" is a frame of its origin in it, "other" one of another.
    const auto pressIn = [](Frames landed) {
        return [landed](UserGesture& gesture) {
            gesture.Press();
            gesture.LandedIn(landed);
        };
    };
    const Step nothing = [](UserGesture&) {};
    const Step press = pressIn({"top"});
    const Step answer = [](UserGesture& gesture) { gesture.Answer(); };
    const Step pressThenNewPage = [&](UserGesture& gesture) {
        press(gesture);
        gesture.NewPage();
    };
    const Step pressAndPrint = [&](UserGesture& gesture) {
        press(gesture);
        gesture.Asking(Request::Print, {"top"});
        gesture.Allows(Request::Print);
    };
    const Step pressUnreported = [](UserGesture& gesture) { gesture.Press(); };
    const Step pressAndNavigate = [&](UserGesture& gesture) {
        press(gesture);
        gesture.Allows(Request::Desktop);
    };
    const struct {
        const char* what;
        Step did;
        double secondsAfter;
        Request request;
        bool first, again;
        Frames asking = {"top"};  // for printing and a script's window: the frames that ask, each time
    } cases[] = {
        {"a new window, at once", press, 0, Request::Desktop, true, false},
        {"a new window, an hour after", press, 3600, Request::Desktop, true, false},
        {"a new window, with no press", nothing, 0, Request::Desktop, false, false},
        {"a new window, after an answer alone", answer, 0, Request::Desktop, false, false},
        {"a new window, after a new page", pressThenNewPage, 0, Request::Desktop, false, false},
        {"a script's window, by the page", press, 3600, Request::NewWindow, true, false},
        {"a script's window, by a frame of the page's origin", press, 0, Request::NewWindow, true, false, {"child", "top"}},
        {"a script's window, by another origin's frame", press, 0, Request::NewWindow, false, false, {"other"}},
        {"a script's window, from a press in another origin's frame, by it", pressIn({"other"}), 0, Request::NewWindow,
         true, false, {"other"}},
        {"a script's window, with no word of who asks", press, 0, Request::NewWindow, false, false, {}},
        {"a script's window, after the press's navigation", pressAndNavigate, 0, Request::NewWindow, false, false},
        {"printing, within its lifetime", press, 9.9, Request::Print, true, false},
        {"printing, past it", press, 10, Request::Print, false, false},
        {"printing, after an answer alone", answer, 0, Request::Print, false, false},
        {"printing, after a new page", pressThenNewPage, 0, Request::Print, false, false},
        {"printing, asked by another origin's frame", press, 0, Request::Print, false, false, {"other"}},
        {"printing, asked by a frame of the page's origin", press, 0, Request::Print, true, false, {"child", "top"}},
        {"printing, from a press in another origin's frame, by it", pressIn({"other"}), 0, Request::Print, true, false,
         {"other"}},
        {"printing, from a press in another origin's frame, by the page", pressIn({"other"}), 0, Request::Print, false,
         false},
        {"printing, from a press in a frame of the page's origin, by the page", pressIn({"child", "top"}), 0,
         Request::Print, true, false},
        {"printing, with no word of who asks", press, 0, Request::Print, false, false, {}},
        {"printing, with no word of where the press landed", pressUnreported, 0, Request::Print, false, false},
        {"a menu, after the same press printed", pressAndPrint, 0, Request::OptionMenu, true, false},
        {"a menu, within its lifetime", press, 1.9, Request::OptionMenu, true, false},
        {"a menu, past it", press, 2, Request::OptionMenu, false, false},
        {"leaving, after a press long ago", press, 3600, Request::LeavePage, true, true},
        {"leaving, after an answer", answer, 0, Request::LeavePage, true, true},
        {"leaving, untouched", nothing, 0, Request::LeavePage, false, false},
        {"leaving, after a new page", pressThenNewPage, 0, Request::LeavePage, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserGesture gesture = GestureAfter(c.did, c.secondsAfter);
        const auto allows = [&] {
            if (c.request == Request::Print || c.request == Request::NewWindow)
                gesture.Asking(c.request, c.asking);
            return gesture.Allows(c.request);
        };
        EXPECT_EQ(allows(), c.first);
        EXPECT_EQ(allows(), c.again);
    }
}

// A print request or a script's window that the page makes on its own right
// after the user's press, before its process has said where the press landed,
// is judged once it has: judged before, it was refused and spent the press.
TEST(UserGesture, ARequestWaitsForWhereThePressLanded)
{
    using Request = UserGesture::Request;
    const struct {
        const char* what;
        Request request;
        bool pressed;       // the user pressed on the page
        int landedAfterMs;  // the report of where, this long after the request; -1: none
        bool allowed;
    } cases[] = {
        {"printing, asked by a frame of the page's origin", Request::Print, true, 50, true},
        {"a script's window, the same", Request::NewWindow, true, 50, true},
        {"printing, no word of where the press landed", Request::Print, true, -1, false},
        {"printing, with no press", Request::Print, false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserGesture gesture([] { return gint64(1000); });
        if (c.pressed)
            gesture.Press();
        const auto ask = [&] {
            gesture.Asking(c.request, {"child", "top"});
            const gint64 start = g_get_monotonic_time();
            gesture.AwaitReport(c.request);
            const gint64 waitedMs = (g_get_monotonic_time() - start) / 1000;
            return std::pair{gesture.Allows(c.request), waitedMs};
        };
        struct Landing {
            UserGesture* gesture;
            guint source;
        } landing{&gesture, 0};
        if (c.landedAfterMs >= 0)
            landing.source = g_timeout_add(c.landedAfterMs, [](gpointer data) {
                auto* landing = static_cast<Landing*>(data);
                landing->gesture->LandedIn({"top"});
                landing->source = 0;
                return G_SOURCE_REMOVE;
            }, &landing);
        const auto [allowed, waitedMs] = ask();
        EXPECT_EQ(allowed, c.allowed);
        if (c.landedAfterMs >= 0)
            EXPECT_GE(waitedMs, c.landedAfterMs - 1) << "it waited for the report";
        else if (c.pressed)
            EXPECT_GE(waitedMs, ReportWaitMs - 1) << "it waited as long as a report may take";
        else
            EXPECT_LT(waitedMs, ReportWaitMs) << "with no press, there is nothing to wait for";
        // Asked again, once the press is spent, it is refused at once.
        const auto [again, waitedAgainMs] = ask();
        EXPECT_FALSE(again);
        EXPECT_LT(waitedAgainMs, ReportWaitMs);
        if (landing.source)
            g_source_remove(landing.source);
    }
}

// Three dialogs a page, and three more for each press or answer of the user's.
TEST(UserGesture, LetsThreeDialogsForEachPressOrAnswer)
{
    UserGesture gesture([] { return gint64(1); });
    const auto shown = [&] {
        int count = 0;
        while (count < 10 && gesture.Allows(UserGesture::Request::Dialog))
            ++count;
        return count;
    };
    EXPECT_EQ(shown(), 3) << "before any press";
    gesture.Answer();
    EXPECT_EQ(shown(), 3) << "after an answer";
    gesture.Press();
    EXPECT_EQ(shown(), 3) << "after a press";
    gesture.NewPage();
    EXPECT_EQ(shown(), 3) << "on a new page";
}

// A navigation the user started may answer with a file however slow its
// server, until it has ended; what the user pointed at in the context menu
// for a while.
TEST(UserGesture, AFileAnswersWhatTheUserStartedOrPointedAt)
{
    const std::string link = "http://127.0.0.1/file", other = "http://127.0.0.1/other";
    using Step = std::function<void(UserGesture&)>;
    const char* blob = "blob:http://127.0.0.1/x";
    const struct {
        const char* what;
        Step did;
        double secondsAfter;
        const char* answer;    // a file answers at this address, or the engine downloads by itself (null)
        const char* download;  // the engine's download
        bool saved;
    } cases[] = {
        {"a minute after the user started it", [&](UserGesture& g) { g.Started(link); }, 60, link.c_str(), link.c_str(), true},
        {"an hour after", [&](UserGesture& g) { g.Started(link); }, 3600, link.c_str(), link.c_str(), true},
        {"at the address it was redirected to", [&](UserGesture& g) { g.Started(link); }, 0, other.c_str(), other.c_str(), true},
        {"a blob: link the user clicked", [&](UserGesture& g) { g.Started(blob); }, 0, nullptr, blob, true},
        {"nothing started", [](UserGesture&) {}, 0, link.c_str(), link.c_str(), false},
        {"nothing started, by the engine", [](UserGesture&) {}, 0, nullptr, blob, false},
        {"once it was shown", [&](UserGesture& g) { g.Started(link); g.Ended(link.c_str()); }, 0, link.c_str(), link.c_str(), false},
        {"once another load ended", [&](UserGesture& g) { g.Started(link); g.Ended(other.c_str()); }, 0, link.c_str(), link.c_str(), true},
        {"once a new page came", [&](UserGesture& g) { g.Started(link); g.NewPage(); }, 0, link.c_str(), link.c_str(), false},
        {"once it went to another program", [&](UserGesture& g) { g.Started(link); g.TakeStarted(link.c_str()); }, 0, link.c_str(), link.c_str(), false},
        {"pointed at, within the menu's lifetime", [&](UserGesture& g) { g.PointedAt({nullptr, link.c_str()}); }, 9.9, nullptr, link.c_str(), true},
        {"pointed at, past it", [&](UserGesture& g) { g.PointedAt({link.c_str()}); }, 10, nullptr, link.c_str(), false},
        {"pointed at something else", [&](UserGesture& g) { g.PointedAt({other.c_str()}); }, 0, nullptr, link.c_str(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserGesture gesture = GestureAfter(c.did, c.secondsAfter);
        const auto saved = [&] { return (!c.answer || gesture.TakeFileAnswer(c.answer)) && gesture.TakeDownload(c.download); };
        EXPECT_EQ(saved(), c.saved);
        EXPECT_FALSE(saved()) << "once";
    }
    // The user's next navigation takes the place of the one before.
    UserGesture gesture([] { return gint64(1); });
    gesture.Started(link);
    gesture.Started(other);
    EXPECT_FALSE(gesture.TakeStarted(link.c_str()));
    EXPECT_TRUE(gesture.TakeStarted(other.c_str()));
}

} // namespace
