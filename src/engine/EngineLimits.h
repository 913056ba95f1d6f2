#pragma once

// The limits of what the pages may take, fixed when the engine module is built
// (KORVANE_PAGE_MEMORY_LIMIT_MIB, KORVANE_HEAVY_PAGE_MIB,
// KORVANE_SITE_STORAGE_MIB, KORVANE_ANSWER_LIMIT_S and KORVANE_LAUNCH_LIMIT_S in
// CMake; the test build sets them low, so that its pages reach them quickly).

// Above this a web content process is ended and the pane shows the crash
// notice; a heavy real page stays well below it.
// The network process, which unpacks what the pages receive, has the same limit.
extern const unsigned PageMemoryLimitMiB;

// A page whose process holds more than this is left for a new process when the
// user loads an address of the same site.
extern const long HeavyPageMiB;

// What one site may store (IndexedDB, the Cache API, local storage); storing
// more fails in the page with a QuotaExceededError.
extern const unsigned SiteStorageMiB;

// What all sites together may store; past it, the engine evicts the data of
// the sites used least recently.
extern const unsigned AllSitesStorageMiB;

// How long a server may be silent while the top-level page loads before the
// pane says so over the page (the load goes on).
extern const unsigned AnswerLimitS;

// How long a new web process may take for its first answer while the user's
// address is on its way (it may still be starting, which on a busy machine
// takes seconds) before it is taken for one that hangs.
extern const unsigned LaunchLimitS;
