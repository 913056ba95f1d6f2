#pragma once

#include <string>
#include <string_view>

// The application's title: the executable's file name up to its first full
// stop, with every letter after the first in lower case ("/opt/KORVANE.bin.x"
// gives "Korvane").
std::string ApplicationTitle(std::string_view executablePath);

// An error message as the error box shows it: a full stop is added when the
// last byte sorts after '.', so a message ending in a letter, a digit, ':' or
// '?' or in a multi-byte UTF-8 character gets one, while one ending in '!',
// ')', ',', '-' or a space does not. An empty message stays empty.
std::string WithFullStop(std::string message);
