#pragma once

#include <string>

#include "Messages.h"

// The pane's own notice, shown in place of a page. Part of the engine module.
struct Notice {
    Message text;
    std::string address = {};  // the address it concerns, if any
    std::string detail = {};   // the engine's own words, if any
};

// The notice as a page: the module's notice.html with its texts filled in, as
// text; in the address and the engine's words, the characters that would
// reorder the text around them are shown percent-encoded.
std::string NoticePage(const Notice& notice);
