#pragma once

#include <string>

// The pane's own notice, shown in place of a page: the module's notice.html
// with `chinese` (the window's language) and then `english` filled in as text.
// Part of the engine module.
std::string NoticePage(const char* chinese, const char* english);
