// Time and chance for the server: both are injected so tests are deterministic.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace server::core {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since 1970-01-01 UTC.
  virtual std::int64_t NowMillis() const = 0;
  std::int64_t NowSeconds() const { return NowMillis() / 1000; }
};

// An instant in seconds since 1970 as "YYYY-MM-DD HH:MM:SS" in UTC; "-" for none (0 or less).
std::string UtcText(std::int64_t seconds);

// The real wall clock.
class SystemClock final : public Clock {
 public:
  std::int64_t NowMillis() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

// A clock that moves only when told to (tests). Safe to read from any thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t start_seconds = 1767225600)  // 2026-01-01 00:00 UTC
      : millis_(start_seconds * 1000) {}
  std::int64_t NowMillis() const override { return millis_.load(); }
  void SetSeconds(std::int64_t seconds) { millis_.store(seconds * 1000); }
  void AdvanceSeconds(std::int64_t seconds) { millis_.fetch_add(seconds * 1000); }

 private:
  std::atomic<std::int64_t> millis_;
};

// A clock that always reads the same instant (the time of one request).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::int64_t millis) : millis_(millis) {}
  std::int64_t NowMillis() const override { return millis_; }

 private:
  std::int64_t millis_;
};

// The random generator of one request. Draws are reproducible for a given seed.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}

  // A uniformly drawn integer in [low, high] (low when high < low).
  std::int64_t Between(std::int64_t low, std::int64_t high);

  // An index drawn with the given non-negative weights; -1 when every weight is zero or the
  // list is empty.
  int Weighted(const std::vector<int>& weights);

  std::mt19937_64& engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
};

// Hands out one seed per request from a seeded sequence (thread-safe), so a test that seeds
// the server sees the same draws for the same order of requests.
class SeedSource {
 public:
  explicit SeedSource(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t Next() {
    std::lock_guard lock(mutex_);
    return engine_();
  }

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

}  // namespace server::core
