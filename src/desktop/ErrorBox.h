#pragma once

#include <string>

// The error box: `message` with a full stop added by the rule below, the
// application's name as its caption, the desktop's error icon and one OK
// button; modal. Returns once it is closed. Shared by the program and its
// engine module.
void ShowErrorBox(const std::string& message);

// An error message as the error box shows it: a full stop is added when the
// last byte sorts after '.', so a message ending in a letter, a digit, ':' or
// '?' or in a multi-byte UTF-8 character gets one, while one ending in '!',
// ')', ',', '-' or a space does not. An empty message stays empty.
std::string WithFullStop(std::string message);
