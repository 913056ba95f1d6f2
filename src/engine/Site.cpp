/*
 * Reduces hosts and addresses to strings that can be compared: libsoup's public suffix list gives
 * the registrable domain, GLib splits the address, and WebKit names the origin.
 */
#include "Site.h"

#include <glib.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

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

std::string OriginOf(const char* uri)
{
    if (!uri)
        return {};
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    const char* host = webkit_security_origin_get_host(origin);
    // The name is a copy, so it outlives the origin released next.
    g_autofree gchar* named = host && *host ? webkit_security_origin_to_string(origin) : nullptr;
    webkit_security_origin_unref(origin);
    return named ? named : uri;
}
