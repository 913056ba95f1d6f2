#pragma once

#include <string>

// What each site stores, held to its share from the program's side. Part of
// the engine module.
//
// The engine holds a site's IndexedDB, Cache API and local storage to
// SiteStorageMiB (EngineLimits.h), but does not count the Blobs a page keeps
// in IndexedDB, which it writes to files of their own: a page could store
// gigabytes that way. So the program watches the folders where the engine
// keeps what sites store (through the desktop's file notifications, which cost
// nothing while nothing is written), and measures the folder of a file that is
// written, on a thread of its own: a busy window does not hold it back. What a
// site holds is what its folders hold together, so a write costs the measure
// of one folder, whatever else the site has stored. A site has 64 folders
// followed at most (1,024 for all sites): one with more, as a page that makes
// thousands of databases has, keeps its newest followed and is measured whole
// once a second besides (StorageWatch.cpp). Where a site's folder has grown
// past its share (and a twentieth more, for the engine's own bookkeeping in
// its files), the pane's view is told (WhenPastShare), and ends its page's
// process (the page shown is the only one that can write), with a notice that
// says why; one line on standard error says so too. What was stored stays: the
// site's pages may still read it, but one that stores more is ended again. A
// site's folder that goes (its data cleared, or evicted by the engine) counts
// no more.

// Has `pastShare` run on the main thread whenever the page shown has stored
// past a share of `shareMiB`: its site's, or all sites' (`allSites`).
void WhenPastShare(void (*pastShare)(unsigned shareMiB, bool allSites));

// Starts the watch of what sites store under `base`, for the program's life:
// what is written once this returns is seen. Later calls do nothing.
void WatchSiteStorage(const std::string& base);
