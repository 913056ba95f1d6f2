#pragma once

#include <string>

// A site, as the engine divides pages among processes and as cookies are
// counted: the registrable domain of a host (example.co.uk for
// www.example.co.uk), or the host itself where it has none (an address by
// number, localhost, a name with no public suffix).

// The site of `host`; a leading dot, as a cookie's domain may have, is not part of it.
std::string SiteOfHost(const char* host);

// The scheme and site of the address `uri` ("https://example.co.uk"), or ""
// for what is not an address.
std::string SiteOfAddress(const char* uri);

// The origin of the address `uri` as the engine names it
// ("https://example.co.uk:8443"): its scheme, host and port, the scheme's own
// port left out; the address itself where it has none (about:blank, data:).
std::string OriginOf(const char* uri);
