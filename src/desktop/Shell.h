#pragma once

#include <functional>
#include <string>

// Where the desktop could not start a program for an address: GIO's reason, and
// whether the desktop has no program for such addresses at all.
using LaunchFailed = std::function<void(const std::string& why, bool noProgram)>;

// Hands `address` to the desktop's default handler for it (for a web address,
// the default web browser), shown normally and brought to the front; returns at
// once. The address is never part of a command line. When the desktop has no
// program for it, the error box says so in both languages, then names the
// address and GIO's message; when it cannot start the one it has, the box names
// the address and the reason. Given `failed`, a failure goes there instead,
// with no box. An address longer than a program can be handed (128 KiB) is
// refused so before anything is launched. A launch the desktop accepted is
// not examined further.
void ShellOpen(const std::string& address, LaunchFailed failed = {});

// The name of the desktop's program for `address` where it is of another kind
// than the web's (mailto:, tel: and the like), and the desktop has one; ""
// otherwise, and always for a kind that is never handed on: the web's, files,
// script, data and the engine's own.
std::string ShellProgramFor(const std::string& address);
