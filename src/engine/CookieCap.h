#pragma once

#include <functional>

#include <webkit2/webkit2.h>

// At most 180 cookies per site, as mainstream browsers keep: a page that sets
// more cannot lock the user out of its site with requests too large for any
// server. Part of the engine module.
//
// Whenever the engine's cookies change, and before each navigation but the
// run's first, the cookies of each site (its registrable domain, or its host
// where it has none) past the 180 newest are deleted, oldest first. The
// navigation waits for it, a second at most.

// Watches `cookies` from now on.
void CapCookies(WebKitCookieManager* cookies);

// Checks the cookies, and runs `then` once no site has more than its cap (or
// after a second); the run's first navigation goes at once.
void WhenCookiesCapped(std::function<void()> then);
