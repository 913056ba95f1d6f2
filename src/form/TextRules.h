#pragma once

#include <string>
#include <string_view>

// The application's title: the executable's file name up to its first full
// stop, with every letter after the first in lower case ("/opt/KORVANE.bin.x"
// gives "Korvane").
std::string ApplicationTitle(std::string_view executablePath);
