#pragma once

#include <string>

// The pane's own notice, shown in place of a page. Part of the engine module.
struct Notice {
    std::string chinese;  // in the window's language, first
    std::string english;
    std::string address = {};  // the address it concerns, if any
    std::string detail = {};   // the engine's own words, if any
};

// The notice as a page: the module's notice.html with its texts filled in, as text.
std::string NoticePage(const Notice& notice);
