// Plain pages of the account features that the server serves to a browser by GET: the
// privacy page at its configured path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/rules/config.h"

namespace server::api {

// The HTML document served at `path` (the path part of the request target, without the
// query), or absent when `path` is not an account page.
std::optional<std::string> AccountPage(const rules::RulesConfig& rules, std::string_view path);

}  // namespace server::api
