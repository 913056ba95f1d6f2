#pragma once

#include <string>
#include <string_view>

// What the web pane makes of a typed address, as a browser's address bar does:
// white space around it is dropped, and an address without a scheme ("example.com",
// "localhost:8080/x") is taken as http. An address with a scheme ("https:",
// "about:", "file:") stays as it is. Empty stays empty, and so does a
// "javascript:" address: typed, it would run in the origin of whatever page
// the pane shows, so the pane loads nothing for it.
std::string AddressForLoading(std::string_view typed);

// Whether the desktop's web browser is the right place for `address`: http and
// https addresses only, so that a page cannot make the desktop open a local file
// or run a program through some other scheme's handler.
bool IsWebAddress(std::string_view address);

// Whether `address` is a web address on a port that browsers never reach, the
// Fetch standard's "bad ports" (mail, file sharing, chat and the like). The
// engine loads an empty page in place of such an address.
bool IsOnRefusedPort(std::string_view address);

// `address` as one line of the program's own shows it: whole up to 200
// characters; a longer one (a page may make one of megabytes) as its first 100
// characters, "…" and how many characters it has in all, so that it is read at
// a glance and costs nothing to lay out.
std::string ShortAddress(std::string_view address);
