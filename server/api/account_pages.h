// Plain pages of the account features that the server serves to a browser by GET.
#pragma once

#include "server/core/router.h"
#include "server/rules/config.h"

namespace server::api {

// Registers the privacy page at the path `rules` configures.
void RegisterAccountPages(core::Router& router, const rules::RulesConfig& rules);

}  // namespace server::api
