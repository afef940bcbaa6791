// Request counters and a latency histogram, written as Prometheus text.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace server::core {

class Metrics {
 public:
  // Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

  // One finished request: its path label (a known path or "other"), HTTP status, answer code
  // (-1 when the reply is not a protocol answer) and duration.
  void Record(const std::string& path, int status, int code, double seconds);

  std::string Text() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::tuple<std::string, int, int>, std::uint64_t> requests_;
  std::array<std::uint64_t, kBuckets.size()> buckets_{};
  std::uint64_t count_ = 0;
  double sum_ = 0;
};

}  // namespace server::core
