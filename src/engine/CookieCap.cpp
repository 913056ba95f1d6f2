#include "CookieCap.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Site.h"

namespace {

constexpr size_t CookiesPerSite = 180;

// How long a navigation waits for the cookies to be capped: a network
// process that does not answer holds nothing back for longer.
constexpr guint WaitMs = 1000;

struct Cap {
    WebKitCookieManager* cookies = nullptr;
    bool first = true;      // no navigation has been asked about yet
    bool busy = false;      // the cookies are being read or deleted
    bool changed = false;   // they changed since they were read
    int deleting = 0;       // deletions not yet done
    std::vector<std::function<void()>> waiting;
    guint giveUp = 0;
};

Cap& TheCap()
{
    static Cap* const cap = new Cap;
    return *cap;
}

void Check();

// The navigations waiting for the cap go.
void LetWaitingGo()
{
    Cap& cap = TheCap();
    if (cap.giveUp)
        g_source_remove(std::exchange(cap.giveUp, 0));
    for (auto& then : std::exchange(cap.waiting, {}))
        then();
}

void Capped()
{
    Cap& cap = TheCap();
    if (std::exchange(cap.changed, false)) {
        Check();
        return;
    }
    cap.busy = false;
    LetWaitingGo();
}

void OnCookiesRead(GObject* source, GAsyncResult* result, gpointer)
{
    Cap& cap = TheCap();
    GList* all = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
    // The engine lists each site's cookies oldest first (a test holds it to that).
    std::map<std::string, std::vector<SoupCookie*>> bySite;
    for (GList* item = all; item; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        bySite[SiteOfHost(soup_cookie_get_domain(cookie))].push_back(cookie);
    }
    cap.deleting = 1;  // until all are asked for
    for (const auto& [site, cookies] : bySite)
        for (size_t i = 0; i + CookiesPerSite < cookies.size(); ++i) {
            ++cap.deleting;
            webkit_cookie_manager_delete_cookie(cap.cookies, cookies[i], nullptr, [](GObject* source, GAsyncResult* result, gpointer) {
                webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                if (--TheCap().deleting == 0)
                    Capped();
            }, nullptr);
        }
    g_list_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    if (--cap.deleting == 0)
        Capped();
}

// Reads all the cookies, and deletes what is past each site's cap.
void Check()
{
    Cap& cap = TheCap();
    cap.busy = true;
    webkit_cookie_manager_get_all_cookies(cap.cookies, nullptr, OnCookiesRead, nullptr);
}

// The cookies may have changed: they are read again, now or once the round
// under way is done.
void Recheck()
{
    Cap& cap = TheCap();
    if (!cap.cookies)  // no view yet, and so no cookie
        return;
    if (cap.busy)
        cap.changed = true;
    else
        Check();
}

void OnCookiesChanged(WebKitCookieManager*, gpointer)
{
    Recheck();
}

} // namespace

void CapCookies(WebKitCookieManager* cookies)
{
    TheCap().cookies = cookies;
    g_signal_connect(cookies, "changed", G_CALLBACK(OnCookiesChanged), nullptr);
}

void WhenCookiesCapped(std::function<void()> then)
{
    Cap& cap = TheCap();
    // The engine says that cookies changed some time after they did: a page
    // that has just set a thousand has not been heard of yet. So they are read
    // now, before the navigation; but the run's first goes at once, with the
    // first reading beside it, as no page has set any cookie yet.
    const bool first = std::exchange(cap.first, false);
    Recheck();
    if (first || !cap.busy) {
        then();
        return;
    }
    cap.waiting.push_back(std::move(then));
    if (!cap.giveUp)
        cap.giveUp = g_timeout_add(WaitMs, [](gpointer) {
            TheCap().giveUp = 0;
            LetWaitingGo();
            return G_SOURCE_REMOVE;
        }, nullptr);
}
