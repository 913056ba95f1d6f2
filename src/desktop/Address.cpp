/*
 * Sorts, completes and shortens addresses as text, without loading anything. SchemeOf decides what
 * counts as a scheme, and AddressForLoading and IsWebAddress build on its answer. IsOnRefusedPort
 * first asks IsWebAddress, then looks the port up in a table.
 */
#include "Address.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <glib.h>

namespace {

// The scheme `address` starts with, lower-cased, or null. "localhost:8080"
// is a host and a port, not the scheme "localhost".
const char* SchemeOf(const std::string& address)
{
    const char* scheme = g_uri_peek_scheme(address.c_str());
    if (!scheme)
        return nullptr;
    // Starts just past the colon: in "localhost:8080/x" it is 10, the digits move it to 14, and
    // the '/' there marks a port, so there is no scheme. "mailto:me" has no digits after the colon
    // and keeps its scheme.
    std::size_t end = strlen(scheme) + 1;
    const std::size_t digits = end;
    while (end < address.size() && g_ascii_isdigit(address[end]))
        ++end;
    const bool port = end > digits && (end == address.size() || strchr("/?#", address[end]));
    return port ? nullptr : scheme;
}

} // namespace

std::string AddressForLoading(std::string_view typed)
{
    g_autofree gchar* copy = g_strndup(typed.data(), typed.size());
    const std::string address = g_strstrip(copy);
    if (address.empty())
        return {};
    const char* scheme = SchemeOf(address);
    if (!scheme)
        return "http://" + address;
    // The comparison is exact, yet "JavaScript:" is caught too, because SchemeOf gives the scheme
    // in lower case.
    return g_str_equal(scheme, "javascript") ? std::string() : address;
}

bool IsWebAddress(std::string_view address)
{
    const std::string text(address);
    const char* scheme = SchemeOf(text);
    return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https")) &&
           text.compare(strlen(scheme), 3, "://") == 0;
}

bool IsOnRefusedPort(std::string_view address)
{
    // Must stay in ascending order, since binary_search below relies on it.
    static constexpr int bad[] = {
        0,    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,   42,   43,
        53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,  111,  113,  115,  117,  119,
        123,  135,  137,  139,  143,  161,  179,  389,  427,  465,  512,  513,  514,  515,  526,  530,  531,
        532,  540,  548,  554,  556,  563,  587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049,
        3659, 4045, 4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080};
    if (!IsWebAddress(address))
        return false;
    g_autoptr(GUri) uri = g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_NONE, nullptr);
    // An address that does not parse or names no port gives -1, which is not in the table.
    const int port = uri ? g_uri_get_port(uri) : -1;
    return std::binary_search(std::begin(bad), std::end(bad), port);
}

std::string ShortAddress(std::string_view address)
{
    constexpr glong Whole = 200, Head = 100;
    const std::string text(address);
    // Bytes that are not UTF-8 are counted and cut as they come.
    const glong length = g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)
                             ? g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()))
                             : static_cast<glong>(text.size());
    if (length <= Whole)
        return text;
    // Equal counts mean one byte per character, or bytes that are not UTF-8, so the cut is at byte
    // 100. With 250 two-byte characters it falls at byte 200, between two characters.
    const std::size_t headBytes = length == static_cast<glong>(text.size())
                                      ? Head
                                      : static_cast<std::size_t>(g_utf8_offset_to_pointer(text.c_str(), Head) - text.c_str());
    return text.substr(0, headBytes) + "… (" + std::to_string(length) + " characters)";
}
