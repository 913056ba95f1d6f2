/*
 * Turns typed text into an address to load, and tells web addresses from others. Both rest on
 * SchemeOf, whose lower-cased result lets plain comparisons ignore the typed case.
 */
#include "Address.h"

#include <cstring>

#include <glib.h>

namespace {

// The scheme `address` starts with, lower-cased, or null. "localhost:8080"
// is a host and a port, not the scheme "localhost".
const char* SchemeOf(const std::string& address)
{
    const char* scheme = g_uri_peek_scheme(address.c_str());
    if (!scheme)
        return nullptr;
    // In "localhost:8080" this is 10, just past the colon; the digits run to 14, the end of the
    // text, so they are a port.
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
    gchar* stripped = g_strstrip(g_strndup(typed.data(), typed.size()));
    const std::string address = stripped;
    g_free(stripped);
    if (address.empty())
        return {};
    const char* scheme = SchemeOf(address);
    if (!scheme)
        return "http://" + address;
    // The empty result makes the pane's Navigate load nothing.
    return g_str_equal(scheme, "javascript") ? std::string() : address;
}

bool IsWebAddress(std::string_view address)
{
    const std::string text(address);
    const char* scheme = SchemeOf(text);
    return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https")) &&
           text.compare(strlen(scheme), 3, "://") == 0;
}
