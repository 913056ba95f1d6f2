#pragma once

#include <string>

// Hands `address` to the desktop's default handler for it (for a web address,
// the default web browser), shown normally. The address is never part of a
// command line. The outcome is not reported.
void ShellOpen(const std::string& address);
