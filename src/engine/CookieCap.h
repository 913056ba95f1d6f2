#pragma once

#include <functional>

#include <webkit2/webkit2.h>

// Cookies kept within bounds, as mainstream browsers keep them: at most 180 a
// site (its registrable domain, or its host where it has none), so that a page
// cannot lock the user out of its site with requests too large for any
// server, and at most 3,000 in all. Part of the engine module.
//
// A site past 180 keeps its 180 newest (but where a request carries cookies
// of several paths: the engine lists those of longer paths first, and says
// nothing of when they came, so they go first). The jar is read again only once it
// may have passed 3,000, and a reading that finds more than 2,700 keeps 2,700:
// the cookies of the sites opened longest ago in the pane go first (sites not
// opened in this run before any that were), each site's oldest first.
//
// The engine says that the cookies changed, once for each cookie, but not
// which. So the changes are counted, and cookies are read only once as many
// may have come as there was room for: the jar as a whole once it may have
// passed 3,000, what a request to the page shown carries once that may have
// passed 180. Cookies are only ever set for the top page's own site (those of
// third parties are refused), so the page shown is where a site's changes
// come from. The bookkeeping is then as cheap as the changes, whatever the jar
// holds: for each cookie a page sets, at most its own site's cookies are read,
// and the jar once in every 300 changes.
//
// The engine stops saying that cookies changed once its network process has
// been replaced (ended past its memory limit, or crashed), which the memory
// watch finds. From then on, the jar is read beside each navigation, and the
// page shown once a second: a page keeps its site to 180 within a second, and
// the cookies that a navigation's redirects set for other sites count towards
// the 3,000 at the next navigation.
//
// A navigation asks for the cookies its request would carry (its site's, not
// the jar), and waits, a second at most, for any past 180 to go: the engine
// says that cookies changed some time after they did, and a page may have set
// a thousand just before it.

// Watches `cookies` from now on.
void CapCookies(WebKitCookieManager* cookies);

// Runs `then` once the cookies that a request to `uri` carries are within the
// cap (or after a second). The run's first navigation goes at once, with the
// jar's first reading beside it; an address that carries no cookie (not
// http or https) goes at once too.
void WhenCookiesCapped(const char* uri, std::function<void()> then);
