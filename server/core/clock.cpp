/*
 * Formats instants as UTC text and makes random draws; Weighted takes its number from Between, so
 * both advance the same engine.
 */
#include "server/core/clock.h"

#include <ctime>

namespace server::core {

std::string UtcText(std::int64_t seconds) {
  if (seconds <= 0) return "-";
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
  return buffer;
}

std::int64_t Random::Between(std::int64_t low, std::int64_t high) {
  if (high <= low) return low;
  std::uniform_int_distribution<std::int64_t> pick(low, high);
  return pick(engine_);
}

int Random::Weighted(const std::vector<int>& weights) {
  std::int64_t total = 0;
  for (int w : weights) total += w > 0 ? w : 0;
  if (total <= 0) return -1;
  // With weights {2, 0, 3} the draw is 0 to 4: 0 and 1 pick index 0, while 2 to 4 become 0 to 2
  // and pick index 2.
  std::int64_t draw = Between(0, total - 1);
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const int w = weights[i] > 0 ? weights[i] : 0;
    if (draw < w) return static_cast<int>(i);
    draw -= w;
  }
  return -1;
}

}  // namespace server::core
