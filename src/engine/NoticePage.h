#pragma once

#include <string>

#include <glib.h>

#include "Messages.h"

// The pane's own notice, shown in place of a page. Part of the engine module.
struct Notice {
    Message text;
    std::string address = {};  // the address it concerns, if any
    std::string detail = {};   // the engine's own words, if any
};

// Whether `c` reorders the text around it: the bidirectional marks,
// embeddings, overrides and isolates.
inline bool ReordersText(gunichar c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// `text` with each character that reorders the text around it percent-encoded,
// as a browser's address bar shows it: an address is read in the order it is
// written, and a right-to-left override cannot show example.com as moc.elpmaxe.
std::string InLogicalOrder(const std::string& text);

// The notice as a page: the module's notice.html with its texts filled in, as
// text; in the address and the engine's words, the characters that would
// reorder the text around them are shown percent-encoded.
std::string NoticePage(const Notice& notice);
