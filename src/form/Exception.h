#pragma once

#include <stdexcept>
#include <string>

// The program's own error type. Anything the toolkit or the C++ library raises
// (Glib::Error, std::exception) is reported the same way; see TApplication.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};
