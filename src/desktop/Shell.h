#pragma once

#include <string>

// Hands `address` to the desktop's default handler for it (for a web address,
// the default web browser), shown normally and brought to the front; returns at
// once. The address is never part of a command line. When the desktop has no
// program for it, the error box says so in both languages, then names the
// address and GIO's message; when it cannot start the one it has, the box names
// the address and the reason. A launch the desktop accepted is not examined
// further.
void ShellOpen(const std::string& address);
