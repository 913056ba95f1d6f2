/*
 * Fixes both memory limits, in MiB, from macros the build defines.
 */
#include "EngineLimits.h"

const unsigned PageMemoryLimitMiB = KORVANE_PAGE_MEMORY_LIMIT_MIB;
const long HeavyPageMiB = KORVANE_HEAVY_PAGE_MIB;
