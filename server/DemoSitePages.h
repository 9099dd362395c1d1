#pragma once
#include "server/PageExchange.h"
#include "server/Storage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Stand-ins for the demo's bingo sites, so that Goto, Register, Browse and the alert links of a
// demo lead to a page: each site that points at them has a home page (its current offers), a
// registration page and a description page under DemoSitesFolder + ID + "/". Sites of a real
// directory point at their own addresses and get none.
inline constexpr std::string_view DemoSitesFolder = "/demo/";

// The service-relative address of a demo site's home page: "/demo/ID/".
std::string DemoSiteHome(const std::string& siteId);
inline constexpr std::string_view DemoRegisterPage = "register";
inline constexpr std::string_view DemoDescriptionPage = "about us.html";

// The page at path (below DemoSitesFolder, "ID/" + page name), or nothing when there is no such
// page: an unknown site or page, or a site whose address is not its demo home page.
std::optional<PageResponse> DemoSitePage(Storage& storage, std::string_view path, int64_t now);
