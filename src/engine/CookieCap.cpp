#include "CookieCap.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MemoryWatch.h"
#include "Site.h"

namespace {

constexpr size_t SiteCap = 180;
constexpr size_t JarCap = 3000;
constexpr size_t JarKeeps = 2700;

// How long a navigation waits for the cookies to be capped: a network
// process that does not answer holds nothing back for longer.
constexpr guint WaitMs = 1000;

// How often the page shown has the cookies of its request read once the
// engine no longer says when they change, and in how many of those readings
// the jar is read too: a reading of a full jar takes the network process
// some 40 ms, what a request carries a few.
constexpr guint DeafReadMs = 1000;
constexpr unsigned DeafJarEvery = 10;

// One reading of cookies, and the deletions it asks for: of the whole jar
// (`uri` empty), or of what a request to `uri` carries.
struct Round {
    std::string uri;
    std::vector<std::function<void()>> then;  // navigations waiting for it
    // The changes counted when it began, and the page then shown.
    size_t jarChanges = 0;
    size_t pageChanges = 0;
    std::string page;
};

struct Cap {
    WebKitCookieManager* cookies = nullptr;
    bool first = true;          // no navigation has been asked about yet
    std::deque<Round> rounds;   // the first is under way while `busy`
    bool busy = false;
    int deleting = 0;           // the round's deletions not yet done
    // Deletions asked for that the engine has not yet reported as changes: it
    // may report them after it says they are done.
    int ownChanges = 0;
    // What the last reading of the jar left, and the changes since.
    size_t jar = 0;
    size_t jarChanges = 0;
    // The page shown (the last navigation's address) and its site; at most
    // how many cookies its site held at the last reading of the jar (on all
    // paths), and the changes since that may be its own.
    std::string page;
    std::string pageSite;
    size_t pageCookies = 0;
    size_t pageChanges = 0;
    // Each site's cookies at the last reading of the jar.
    std::map<std::string, size_t> sites;
    // When each site was last opened, counted in navigations.
    std::map<std::string, unsigned> opened;
    unsigned navigations = 0;
    guint giveUp = 0;
    // Whether the engine no longer says when cookies change.
    bool deaf = false;
};

Cap& TheCap()
{
    static Cap* const cap = new Cap;
    return *cap;
}

void Next();

bool Waiting()
{
    const auto& rounds = TheCap().rounds;
    return std::any_of(rounds.begin(), rounds.end(), [](const Round& round) { return !round.then.empty(); });
}

// Whether the jar may have passed a cap since it was last read.
bool MayBePast()
{
    const Cap& cap = TheCap();
    return cap.jar + cap.jarChanges > JarCap || (!cap.page.empty() && cap.pageCookies + cap.pageChanges > SiteCap);
}

// Whether a round no navigation waits for is still worth its reading.
bool Needed(const Round& round)
{
    const Cap& cap = TheCap();
    if (round.uri.empty())
        return cap.deaf || MayBePast();
    return cap.deaf && round.uri == cap.page;
}

// Asks for a reading of `uri`'s cookies (of the jar where it is empty), with
// `then` to run after it. A reading not yet begun is not asked for twice.
void Ask(const std::string& uri, std::function<void()> then = {})
{
    Cap& cap = TheCap();
    auto round = std::find_if(cap.rounds.begin() + (cap.busy ? 1 : 0), cap.rounds.end(),
                              [&](const Round& queued) { return queued.uri == uri; });
    if (round == cap.rounds.end()) {
        cap.rounds.emplace_back();
        cap.rounds.back().uri = uri;
        round = std::prev(cap.rounds.end());
    }
    if (then)
        round->then.push_back(std::move(then));
    if (!cap.busy)
        Next();
}

void Finished()
{
    Cap& cap = TheCap();
    auto then = std::move(cap.rounds.front().then);
    cap.rounds.pop_front();
    cap.busy = false;
    for (auto& go : then)
        go();
    if (cap.giveUp && !Waiting())
        g_source_remove(std::exchange(cap.giveUp, 0));
    if (!cap.busy)
        Next();
}

void OnDeleted(GObject* source, GAsyncResult* result, gpointer)
{
    webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
    if (--TheCap().deleting == 0)
        Finished();
}

// Deletes `cookies`, then ends the round.
void Delete(const std::vector<SoupCookie*>& cookies)
{
    Cap& cap = TheCap();
    cap.deleting = static_cast<int>(cookies.size()) + 1;  // until all are asked for
    cap.ownChanges += static_cast<int>(cookies.size());
    for (SoupCookie* cookie : cookies)
        webkit_cookie_manager_delete_cookie(cap.cookies, cookie, nullptr, OnDeleted, nullptr);
    if (--cap.deleting == 0)
        Finished();
}

void OnJarRead(GObject* source, GAsyncResult* result, gpointer)
{
    Cap& cap = TheCap();
    GList* all = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
    // The engine lists each site's cookies oldest first (a test holds it to that).
    std::map<std::string, std::vector<SoupCookie*>> bySite;
    size_t kept = g_list_length(all);
    for (GList* item = all; item; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        bySite[SiteOfHost(soup_cookie_get_domain(cookie))].push_back(cookie);
    }
    std::vector<SoupCookie*> going;
    std::vector<std::pair<unsigned, std::string>> byAge;  // when opened, and the site
    for (auto& [site, cookies] : bySite) {
        const size_t past = cookies.size() > SiteCap ? cookies.size() - SiteCap : 0;
        going.insert(going.end(), cookies.begin(), cookies.begin() + past);
        cookies.erase(cookies.begin(), cookies.begin() + past);
        kept -= past;
        const auto opened = cap.opened.find(site);
        byAge.emplace_back(opened == cap.opened.end() ? 0 : opened->second, site);
    }
    if (kept > JarKeeps) {
        std::sort(byAge.begin(), byAge.end());
        for (const auto& [opened, site] : byAge) {
            auto& cookies = bySite[site];
            const size_t past = std::min(cookies.size(), kept - JarKeeps);
            going.insert(going.end(), cookies.begin(), cookies.begin() + past);
            cookies.erase(cookies.begin(), cookies.begin() + past);
            kept -= past;
            if (kept == JarKeeps)
                break;
        }
    }
    // The changes counted since the round began remain; those before it are
    // in what it read.
    const Round& round = cap.rounds.front();
    cap.jar = kept;
    cap.jarChanges -= std::min(cap.jarChanges, round.jarChanges);
    cap.sites.clear();
    for (const auto& [site, cookies] : bySite)
        cap.sites[site] = cookies.size();
    if (cap.page == round.page) {
        const auto site = cap.sites.find(cap.pageSite);
        cap.pageCookies = site == cap.sites.end() ? 0 : site->second;
        cap.pageChanges -= std::min(cap.pageChanges, round.pageChanges);
    }
    Delete(going);
    g_list_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

void OnPageRead(GObject* source, GAsyncResult* result, gpointer)
{
    Cap& cap = TheCap();
    GList* all = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
    // The engine lists them oldest first, those of a longer path before.
    std::vector<SoupCookie*> going;
    const size_t count = g_list_length(all);
    for (GList* item = all; item && going.size() + SiteCap < count; item = item->next)
        going.push_back(static_cast<SoupCookie*>(item->data));
    // What the request carries is only some of its site's cookies, so the
    // counts stay as they are but for those that go.
    if (cap.page == cap.rounds.front().uri)
        cap.pageCookies -= std::min(cap.pageCookies, going.size());
    cap.jar -= std::min(cap.jar, going.size());
    Delete(going);
    g_list_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

// Begins the first round still worth it, if any.
void Next()
{
    Cap& cap = TheCap();
    while (!cap.rounds.empty() && cap.rounds.front().then.empty() && !Needed(cap.rounds.front()))
        cap.rounds.pop_front();
    if (cap.rounds.empty())
        return;
    cap.busy = true;
    Round& round = cap.rounds.front();
    round.jarChanges = cap.jarChanges;
    round.pageChanges = cap.pageChanges;
    round.page = cap.page;
    if (round.uri.empty())
        webkit_cookie_manager_get_all_cookies(cap.cookies, nullptr, OnJarRead, nullptr);
    else
        webkit_cookie_manager_get_cookies(cap.cookies, round.uri.c_str(), nullptr, OnPageRead, nullptr);
}

void OnCookiesChanged(WebKitCookieManager*, gpointer)
{
    Cap& cap = TheCap();
    if (cap.ownChanges > 0) {
        --cap.ownChanges;
        return;
    }
    ++cap.jarChanges;
    ++cap.pageChanges;
    if (MayBePast())
        Ask({});
}

// The navigations waiting for a reading go.
gboolean GiveUp(gpointer)
{
    Cap& cap = TheCap();
    cap.giveUp = 0;
    std::vector<std::function<void()>> waiting;
    for (Round& round : cap.rounds)
        for (auto& then : std::exchange(round.then, {}))
            waiting.push_back(std::move(then));
    for (auto& go : waiting)
        go();
    return G_SOURCE_REMOVE;
}

// The engine no longer says when cookies change: from now on, the jar is read
// beside each navigation, and while a page is shown, what its request
// carries every DeafReadMs and the jar every DeafJarEvery of those.
void OnDeaf()
{
    TheCap().deaf = true;
    g_timeout_add(DeafReadMs, [](gpointer) -> gboolean {
        static unsigned readings = 0;
        if (!TheCap().page.empty())
            Ask(++readings % DeafJarEvery == 0 ? std::string() : TheCap().page);
        return G_SOURCE_CONTINUE;
    }, nullptr);
}

} // namespace

void CapCookies(WebKitCookieManager* cookies)
{
    TheCap().cookies = cookies;
    g_signal_connect(cookies, "changed", G_CALLBACK(OnCookiesChanged), nullptr);
    WhenNetworkProcessReplaced(OnDeaf);
}

void WhenCookiesCapped(const char* uri, std::function<void()> then)
{
    Cap& cap = TheCap();
    g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    const char* scheme = parsed ? g_uri_get_scheme(parsed) : nullptr;
    const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
    if (!cap.cookies || !host || !*host || !scheme ||
        (g_ascii_strcasecmp(scheme, "http") != 0 && g_ascii_strcasecmp(scheme, "https") != 0)) {
        then();
        return;
    }
    cap.page = uri;
    cap.pageSite = SiteOfHost(host);
    // Any change since the jar was read may have been this site's.
    const auto known = cap.sites.find(cap.pageSite);
    cap.pageCookies = known == cap.sites.end() ? 0 : known->second;
    cap.pageChanges = cap.jarChanges;
    cap.opened[cap.pageSite] = ++cap.navigations;
    if (std::exchange(cap.first, false)) {
        // No page of this run has set a cookie yet: the jar of earlier runs is
        // read beside the first page, whatever it holds.
        Ask({}, [] {});
        then();
        return;
    }
    Ask(uri, std::move(then));
    if (cap.deaf)
        Ask({});
    if (!cap.giveUp && Waiting())
        cap.giveUp = g_timeout_add(WaitMs, GiveUp, nullptr);
}
