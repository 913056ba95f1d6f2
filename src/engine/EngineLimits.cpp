/*
 * Gives the build's limits their values; the header's extern lets other files link to these
 * consts.
 */
#include "EngineLimits.h"

const unsigned PageMemoryLimitMiB = KORVANE_PAGE_MEMORY_LIMIT_MIB;
const long HeavyPageMiB = KORVANE_HEAVY_PAGE_MIB;
const unsigned SiteStorageMiB = KORVANE_SITE_STORAGE_MIB;
// Follows the site limit: 50 a site gives 200 together.
const unsigned AllSitesStorageMiB = 4 * SiteStorageMiB;
const unsigned AnswerLimitS = KORVANE_ANSWER_LIMIT_S;
const unsigned LaunchLimitS = KORVANE_LAUNCH_LIMIT_S;
