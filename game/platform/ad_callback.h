// The callback type the ad adapters take.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "game/platform/ad_types.h"
#include "game/platform/sim_ad_network.h"

namespace game {

using AdCallback = std::function<void()>;

}  // namespace game
