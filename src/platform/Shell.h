#pragma once

#include <string>

// Hands `address` to the desktop's default handler for it (for a web address,
// the default web browser), shown normally and brought to the front; returns at
// once. The address is never part of a command line. When the desktop has no
// program for it, or cannot start the one it has, the error box says so, naming
// the address; a launch the desktop accepted is not examined further.
void ShellOpen(const std::string& address);
