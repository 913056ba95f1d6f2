#pragma once

#include <functional>

#include <webkit2/webkit2.h>

// Cookies kept within bounds, as mainstream browsers keep them: at most 180 a
// site (its registrable domain, or its host where it has none), whatever
// their paths and whether a page's script or an answer set them, so that a
// page cannot lock the user out of its site with requests too large for any
// server, and at most 3,000 in all. Part of the engine module.
//
// A reading of the jar keeps each site's 180 newest, and where it finds more
// than 3,000, keeps 2,700: the cookies of the sites opened longest ago in the
// pane go first (sites not opened in this run before any that were), each
// site's oldest first.
//
// The engine says that the cookies changed, once for each cookie, but not
// which. So the changes are counted, and the jar is read again only once as
// many may have come as there was room for: in the jar as a whole (3,000), or
// in the site of the page shown (180, counted from what the last reading
// found it to hold). Cookies are only ever set for the top page's own site
// (those of third parties are refused), so the page shown is where a site's
// changes come from; a navigation counts every change since the last reading
// as its site's. The bookkeeping is then as cheap as the changes, whatever
// the jar holds: a reading of at most 3,000 cookies once as many changes as
// the site of the page shown had room for.
//
// The engine stops saying that cookies changed once its network process has
// been replaced (ended past its memory limit, or crashed), which the memory
// watch finds. From then on, the jar is read beside each navigation and every
// ten seconds while a page is shown, and what a request to the page carries
// once a second: a page keeps what its requests carry to 180 within a second
// and its site to 180 within ten, and the cookies that a navigation's
// redirects set for other sites count towards the 3,000 at the next
// navigation.
//
// A navigation asks for the cookies its request would carry (those of its
// site that match its path, not the jar), and waits, a second at most, for
// any past 180 to go: the engine says that cookies changed some time after
// they did, and a page may have set a thousand just before it.

// Watches `cookies` from now on.
void CapCookies(WebKitCookieManager* cookies);

// Runs `then` once the cookies that a request to `uri` carries are within the
// cap (or after a second). The run's first navigation goes at once, with the
// jar's first reading beside it; an address that carries no cookie (not
// http or https) goes at once too.
void WhenCookiesCapped(const char* uri, std::function<void()> then);
