/*
 * Reduces a host, or the host within an address, to its site with libsoup's public suffix data.
 */
#include "Site.h"

#include <glib.h>
#include <libsoup/soup.h>

std::string SiteOfHost(const char* host)
{
    if (host[0] == '.')
        ++host;
    const char* base = soup_tld_get_base_domain(host, nullptr);
    return base ? base : host;
}

std::string SiteOfAddress(const char* uri)
{
    g_autoptr(GUri) parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    if (!parsed)
        return {};
    const char* host = g_uri_get_host(parsed);
    return std::string(g_uri_get_scheme(parsed)) + "://" + (host ? SiteOfHost(host) : "");
}
