#include "Address.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The length of the scheme that `address` starts with ("http" in "http://x"),
// or 0. "host:8080" is a host and a port, not a scheme.
std::size_t SchemeLength(std::string_view address)
{
    if (address.empty() || !std::isalpha(static_cast<unsigned char>(address[0])))
        return 0;
    std::size_t end = 1;
    while (end < address.size() && (std::isalnum(static_cast<unsigned char>(address[end])) ||
                                    address[end] == '+' || address[end] == '-' || address[end] == '.'))
        ++end;
    if (end == address.size() || address[end] != ':')
        return 0;
    std::size_t digits = end + 1;
    while (digits < address.size() && std::isdigit(static_cast<unsigned char>(address[digits])))
        ++digits;
    const bool port = digits > end + 1 && (digits == address.size() || address[digits] == '/' ||
                                           address[digits] == '?' || address[digits] == '#');
    return port ? 0 : end;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

// The scheme of addresses that run a script in the shown page.
constexpr std::string_view Script = "javascript";

} // namespace

std::string AddressForLoading(std::string_view typed)
{
    while (!typed.empty() && IsSpace(typed.front()))
        typed.remove_prefix(1);
    while (!typed.empty() && IsSpace(typed.back()))
        typed.remove_suffix(1);
    if (typed.empty())
        return {};
    const std::string_view scheme = typed.substr(0, SchemeLength(typed));
    if (scheme.size() == Script.size() && StartsWithNoCase(scheme, Script))
        return {};
    if (!scheme.empty())
        return std::string(typed);
    return "http://" + std::string(typed);
}

bool IsWebAddress(std::string_view address)
{
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}
