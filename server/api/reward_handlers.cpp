#include "server/api/handlers.h"

namespace server::api {

void RegisterRewardHandlers(core::Router&) {}

}  // namespace server::api
