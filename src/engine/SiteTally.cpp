/*
 * Keeps a running size for each site and judges growth against the shares. A count of a whole site
 * (Recounted) and one of a single folder (FolderMeasured) both lead to Measured, where the judging
 * is done. The first sets the followed folders' own sizes afresh; the second turns the change in
 * one folder into a change of its site. What own_ holds is a part of sizes_, not an addition to
 * it.
 */
#include "SiteTally.h"

#include <algorithm>

#include "EngineLimits.h"
#include "SiteBytes.h"

std::optional<SiteTally::Past> SiteTally::Measured(const std::string& site, std::uintmax_t bytes, gint64 now)
{
    // A site not seen before starts at 0, so its first bytes count as growth; a smaller size is
    // stored too, and later growth is judged from there.
    std::uintmax_t& known = sizes_[site];
    const bool grew = bytes > known;
    known = bytes;
    if (!grew)
        return std::nullopt;
    if (bytes > (std::uintmax_t(SiteStorageMiB) << 20) / 2)
        growing_[site] = now;
    // Multiplied before the division, as 21 / 20 alone would be 1 in whole numbers.
    const std::uintmax_t share = (std::uintmax_t(SiteStorageMiB) << 20) * 21 / 20,
                         all = (std::uintmax_t(AllSitesStorageMiB) << 20) * 21 / 20;
    std::uintmax_t total = 0;
    for (const auto& [other, size] : sizes_)
        total += size;
    // Checked first, so a site past both shares is reported for its own.
    if (bytes > share)
        return Past{bytes, SiteStorageMiB, false};
    if (total > all)
        return Past{total, AllSitesStorageMiB, true};
    return std::nullopt;
}

std::optional<SiteTally::Past> SiteTally::Recounted(const std::string& site, std::uintmax_t bytes,
                                                    const std::map<std::string, std::uintmax_t>& byFolder, gint64 now,
                                                    bool known)
{
    // A followed folder missing from the count has no files of its own, hence 0.
    const auto ownOf = [&](const std::string& folder) {
        const auto found = byFolder.find(folder);
        return found == byFolder.end() ? 0 : found->second;
    };
    // The site's own entry, then those of its folders ('0' follows '/').
    if (const auto own = own_.find(site); own != own_.end())
        own->second = ownOf(site);
    for (auto folder = own_.lower_bound(site + "/"); folder != own_.lower_bound(site + "0"); ++folder)
        folder->second = ownOf(folder->first);
    if (known) {
        sizes_[site] = bytes;
        return std::nullopt;
    }
    return Measured(site, bytes, now);
}

std::optional<SiteTally::Past> SiteTally::FolderMeasured(const std::string& site, const std::string& folder, bool there,
                                                         std::uintmax_t bytes, gint64 now)
{
    // The site's size changes by as much as the folder's own files.
    const auto known = own_.find(folder);
    const std::uintmax_t before = known == own_.end() ? 0 : known->second;
    if (there)
        own_[folder] = bytes;
    else if (known != own_.end())
        own_.erase(known);
    const std::uintmax_t size = sizes_[site];
    // A site of 100 bytes whose folder went from 30 to 50 now holds 100 - 30 + 50 = 120; the min
    // keeps the unsigned difference from wrapping.
    return Measured(site, size - std::min(size, before) + bytes, now);
}

void SiteTally::Forget(const std::string& path)
{
    const auto under = [&](const std::string& known) { return Under(known, path); };
    // Each followed folder takes off just its own files, so nested ones are not subtracted twice.
    for (auto folder = own_.begin(); folder != own_.end();)
        if (under(folder->first)) {
            // The site it lay in, if that stays, holds as much less.
            for (auto& [site, size] : sizes_)
                if (Under(folder->first, site))
                    size -= std::min(size, folder->second);
            folder = own_.erase(folder);
        } else {
            ++folder;
        }
    std::erase_if(sizes_, [&](const auto& site) { return under(site.first); });
    std::erase_if(growing_, [&](const auto& site) { return under(site.first); });
}

std::set<std::string> SiteTally::Growing() const
{
    std::set<std::string> sites;
    for (const auto& [site, grewAt] : growing_)
        sites.insert(site);
    return sites;
}

bool SiteTally::KeepGrowing(gint64 stillSince)
{
    std::erase_if(growing_, [&](const auto& site) { return site.second < stillSince; });
    return !growing_.empty();
}
