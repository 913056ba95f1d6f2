#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glib.h>

// What each site has stored, as the storage watch last measured its folder
// (StorageWatch.h), and whether that is past a share. Part of the engine
// module. It only counts: the watch measures the folders, and says so.
//
// A site's size is what its folder holds at any depth. Where the watch follows
// a folder below a site's own, that folder's own files are counted apart, so
// that a write there costs the measure of that one folder. A site is past its
// share once it holds more than SiteStorageMiB and a twentieth (the engine's
// own files hold a little more than what it counts against a share: a site
// stopped at 64 MiB left 65 MiB of files), and all sites are past theirs once
// together they hold more than AllSitesStorageMiB and a twentieth; only a site
// that grows is judged. One past half its share that grows is "growing", for
// the watch to measure more often.
class SiteTally {
public:
    // A share passed: by `bytes` in all, of `shareMiB`, the site's own or all sites'.
    struct Past {
        std::uintmax_t bytes;
        unsigned shareMiB;
        bool allSites;
    };

    // The watch follows `folder`, of a site: its own files are counted apart
    // from now on. No longer followed, what it holds counts in its site's whole.
    void Follow(const std::string& folder) { own_[folder] = 0; }
    void Unfollow(const std::string& folder) { own_.erase(folder); }

    // The whole of `site` holds `bytes`, and each folder in it its own files'
    // share of them in `byFolder`. Found as the program starts (`known`), it
    // was stored before, and judged only as it grows from there.
    std::optional<Past> Recounted(const std::string& site, std::uintmax_t bytes,
                                  const std::map<std::string, std::uintmax_t>& byFolder, gint64 now, bool known = false);

    // The own files of `folder`, followed, of `site`, hold `bytes`; or the
    // folder has gone (`there` false, `bytes` 0).
    std::optional<Past> FolderMeasured(const std::string& site, const std::string& folder, bool there,
                                       std::uintmax_t bytes, gint64 now);

    // `path` has gone: what lay under it counts no more.
    void Forget(const std::string& path);

    // The sites growing near their share.
    std::set<std::string> Growing() const;
    // Lets go of those that have not grown since `stillSince`; says whether
    // any still grows.
    bool KeepGrowing(gint64 stillSince);

private:
    std::optional<Past> Measured(const std::string& site, std::uintmax_t bytes, gint64 now);

    std::map<std::string, std::uintmax_t> sizes_;  // of each site's folder, as last measured
    std::map<std::string, std::uintmax_t> own_;    // of each followed folder's own files
    std::map<std::string, gint64> growing_;        // the sites near their share, by when they last grew
};
