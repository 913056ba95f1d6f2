#pragma once

#include <string>

#include "Messages.h"

// The pane's own notice, shown in place of a page. Part of the engine module.
struct Notice {
    Message text;
    std::string address = {};  // the address it concerns, if any
    std::string detail = {};   // the engine's own words, if any
};

// The notice as a page: the module's notice.html with its texts filled in, as text.
std::string NoticePage(const Notice& notice);
