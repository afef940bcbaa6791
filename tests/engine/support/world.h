// A running engine on a fake clock, with a seeded generator and its log lines captured, for the
// engine's own tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace engine::testing {

struct World {
  explicit World(std::uint64_t seed) {
    EngineOptions o;
    o.clock = &clock;
    o.seed = seed;
    o.log = [this](std::string_view m) { log.emplace_back(m); };
    engine = std::make_unique<Engine>(std::move(o));
  }

  FakeClock clock;
  std::vector<std::string> log;
  std::unique_ptr<Engine> engine;
};

}  // namespace engine::testing
