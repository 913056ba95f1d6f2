#pragma once

#include <string>

// What the web engine needs from the process before it starts: shared by the
// program, which sets it up, and the engine module, which reads it.

// The per-user folder named after the program under `base`.
std::string ProgramFolder(const char* base);

// Where what sites leave in the cache is kept (the HTTP cache, HSTS): beside
// the program's cache folder, not in it. The engine gives every page process
// the program's cache folder, for the files of the libraries it runs there
// (see SetEngineEnvironment), and a page process must see no site's data.
std::string SitesCacheFolder();

// Makes the program's folders (data, cache, the sites' cache), if need be,
// readable by their owner alone, and says which one cannot be used and why (""
// where all can): the engine ends the program where one is a file, say.
std::string MakeProgramFolders();

// Whether the machine has a GPU that the engine could draw with: a DRM render
// node. Without one, GL runs on a software rasterizer, which takes more memory
// and CPU, and longer to show a page, than the engine's own CPU painter.
bool HasRenderNode();

// Sets the environment variables that the engine and the libraries under it
// read, once, before the toolkit starts any thread (setting one while another
// thread reads the environment is not safe). A value the user set stays.
// - The files those libraries would keep beside the user's own go into the
//   program's cache folder: GStreamer's plugin registry and Mesa's shader cache.
// - Without a GPU the pages are painted by the CPU, and the engine's DMA-BUF
//   renderer only adds work on their way to the screen: the first page comes
//   later and the processes take more memory with it (the benchmark's README
//   has the figures). The engine has no setting for it, only this variable,
//   read when its context is made and inherited by its processes.
void SetEngineEnvironment();
