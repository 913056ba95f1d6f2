#pragma once

// The memory limits of the pages' processes, fixed when the engine module is
// built (KORVANE_PAGE_MEMORY_LIMIT_MIB and KORVANE_HEAVY_PAGE_MIB in CMake;
// the test build sets them low, so that its pages reach them quickly).

// Above this the web content process is ended and the pane shows the crash
// notice; a heavy real page stays well below it (the README has the figures).
extern const unsigned PageMemoryLimitMiB;

// A page whose process holds more than this is left for a new process when the
// user loads an address of the same site.
extern const long HeavyPageMiB;
