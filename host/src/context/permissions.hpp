#pragma once
// The page permissions fixed at build time: which service commands each window's pages may
// call, and the opener's URL scope.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "url_scope.hpp"

namespace korvena {

struct WindowGrant {
    std::string window_label;
    std::set<std::string, std::less<>>
        commands;  // full identifiers, "plugin:" + group + "|" + command
};

struct Permissions {
    std::vector<WindowGrant> windows;
    UrlScope opener_urls;

    // The identifier must be listed for the window exactly as the page wrote it. Pages of
    // other origins are granted nothing; the bridge refuses them before asking.
    bool allows(std::string_view window_label, std::string_view identifier) const;
};

// The grant this program is built with: the main window gets the core default set, the opener
// default set and the recovery service's set.
Permissions granted_permissions();

}  // namespace korvena
