#include "server/api/handlers.h"

namespace server::api {

void RegisterGameHandlers(core::Router&) {}

}  // namespace server::api
