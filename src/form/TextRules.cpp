/*
 * Derives a title from a path by string work alone, without asking the file system.
 */
#include "TextRules.h"

#include <glibmm/ustring.h>

std::string ApplicationTitle(std::string_view executablePath)
{
    const auto slash = executablePath.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
    const Glib::ustring stem(std::string(name.substr(0, name.find('.'))));
    // Text that is not valid UTF-8 is returned with its case untouched.
    if (stem.empty() || !stem.validate())
        return std::string(stem.raw());
    return stem.substr(0, 1).raw() + stem.substr(1).lowercase().raw();
}
