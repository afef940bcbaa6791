#pragma once

// Values kept masked in memory: a plain value to the code, never its plain bytes in memory.
//
// Each instance XORs its value with its own key and draws a new key on every write, so the
// same number sits at a different pattern after each change and two fields holding the same
// value look different. This is a deterrent against memory scanners, not cryptography.
//
//   engine::ProtectedInt gold = 100;
//   gold += 50;             // arithmetic-assign works as on the plain type
//   int g = gold;           // reads convert implicitly
//   if (gold > 120) ...     // comparisons go through the plain value
//
// Copies get their own key. JSON (nlohmann) reads and writes the plain value.

#include <bit>
#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

namespace detail {

// std::bit_cast, which the browser build's C++ library lacks; both compilers have the builtin.
template <class To, class From>
constexpr To BitCopy(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, from);
}

inline std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The key source of one masked value: seeded from its address and the clock, then stepped on
// each write. Kept inside the instance, so there is no shared state between values.
class MaskKeys {
 public:
  explicit MaskKeys(const void* owner) {
    state_ =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(owner)) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) *
            0xD6E8FEB86659FD93ULL;
  }
  MaskKeys(const MaskKeys&) = delete;
  MaskKeys& operator=(const MaskKeys&) = delete;

  std::uint64_t Next() {
    std::uint64_t k = SplitMix64(state_);
    return k == 0 ? 0x5DEECE66DULL : k;
  }

 private:
  std::uint64_t state_;
};

template <class T>
struct MaskBits {
  static_assert(sizeof(T) <= 8);
  using Bits = std::conditional_t<
      sizeof(T) == 8, std::uint64_t,
      std::conditional_t<sizeof(T) == 4, std::uint32_t,
                         std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
};

}  // namespace detail

// A masked number or bool.
template <class T>
class Protected {
  static_assert(std::is_arithmetic_v<T>);
  using Bits = typename detail::MaskBits<T>::Bits;

 public:
  Protected() : Protected(T{}) {}
  Protected(T value) : keys_(this) { Set(value); }  // NOLINT: implicit like the plain type
  Protected(const Protected& other) : keys_(this) { Set(other.Get()); }
  Protected& operator=(const Protected& other) {
    Set(other.Get());
    return *this;
  }
  Protected& operator=(T value) {
    Set(value);
    return *this;
  }

  T Get() const { return detail::BitCopy<T>(static_cast<Bits>(masked_ ^ key_)); }
  void Set(T value) {
    key_ = static_cast<Bits>(keys_.Next());
    masked_ = static_cast<Bits>(detail::BitCopy<Bits>(value) ^ key_);
  }
  operator T() const { return Get(); }  // NOLINT: reads like the plain type

  template <class U>
  Protected& operator+=(U v) requires(!std::is_same_v<T, bool>) {
    return *this = static_cast<T>(Get() + v);
  }
  template <class U>
  Protected& operator-=(U v) requires(!std::is_same_v<T, bool>) {
    return *this = static_cast<T>(Get() - v);
  }
  template <class U>
  Protected& operator*=(U v) requires(!std::is_same_v<T, bool>) {
    return *this = static_cast<T>(Get() * v);
  }
  // Integer division by zero is undefined on the plain type too; the caller checks.
  template <class U>
  Protected& operator/=(U v) requires(!std::is_same_v<T, bool>) {
    return *this = static_cast<T>(Get() / v);
  }
  template <class U>
  Protected& operator%=(U v) requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    return *this = static_cast<T>(Get() % v);
  }
  Protected& operator++() requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    return *this = static_cast<T>(Get() + 1);
  }
  Protected& operator--() requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    return *this = static_cast<T>(Get() - 1);
  }
  T operator++(int) requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    T old = Get();
    ++*this;
    return old;
  }
  T operator--(int) requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    T old = Get();
    --*this;
    return old;
  }

  // Comparisons and plain arithmetic (`gold + 1`, `gold == other`) go through the implicit
  // conversion to T, exactly as on the plain type.

  // nlohmann-json reads and writes the plain value.
  template <class Json>
  friend void to_json(Json& j, const Protected& p) {
    j = p.Get();
  }
  template <class Json>
  friend void from_json(const Json& j, Protected& p) {
    p = j.template get<T>();
  }

  // The masked bits as stored (for tests of the masking itself).
  std::uint64_t maskedBits() const { return masked_; }

 private:
  detail::MaskKeys keys_;
  Bits key_ = 0;
  Bits masked_ = 0;
};

using ProtectedInt = Protected<std::int32_t>;
using ProtectedLong = Protected<std::int64_t>;
using ProtectedFloat = Protected<float>;
using ProtectedDouble = Protected<double>;
using ProtectedBool = Protected<bool>;

// A masked string: its bytes are XORed with a key stream drawn anew on every write.
class ProtectedString {
 public:
  ProtectedString() : keys_(this) { Set({}); }
  ProtectedString(std::string_view value) : keys_(this) { Set(value); }                    // NOLINT
  ProtectedString(const std::string& value) : ProtectedString(std::string_view(value)) {}  // NOLINT
  ProtectedString(const char* value) : ProtectedString(std::string_view(value)) {}         // NOLINT
  ProtectedString(const ProtectedString& other) : keys_(this) { Set(other.Get()); }
  ProtectedString& operator=(const ProtectedString& other) {
    if (this != &other) Set(other.Get());
    return *this;
  }
  ProtectedString& operator=(std::string_view value) {
    Set(value);
    return *this;
  }
  ProtectedString& operator=(const std::string& value) { return *this = std::string_view(value); }
  ProtectedString& operator=(const char* value) { return *this = std::string_view(value); }

  std::string Get() const {
    std::string out = masked_;
    Apply(out);
    return out;
  }
  void Set(std::string_view value) {
    key_ = keys_.Next();
    masked_.assign(value.data(), value.size());
    Apply(masked_);
  }
  operator std::string() const { return Get(); }  // NOLINT: reads like the plain type

  ProtectedString& operator+=(std::string_view more) {
    Set(Get() + std::string(more));
    return *this;
  }

  std::size_t size() const { return masked_.size(); }
  bool empty() const { return masked_.empty(); }

  friend bool operator==(const ProtectedString& a, const ProtectedString& b) {
    return a.Get() == b.Get();
  }
  friend std::strong_ordering operator<=>(const ProtectedString& a, const ProtectedString& b) {
    return a.Get().compare(b.Get()) <=> 0;
  }
  template <class S>
  requires std::is_convertible_v<const S&, std::string_view>
  friend bool operator==(const ProtectedString& a, const S& b) {
    return std::string_view(a.Get()) == std::string_view(b);
  }
  template <class S>
  requires std::is_convertible_v<const S&, std::string_view>
  friend std::strong_ordering operator<=>(const ProtectedString& a, const S& b) {
    return std::string_view(a.Get()).compare(std::string_view(b)) <=> 0;
  }
  friend std::string operator+(const ProtectedString& a, std::string_view b) {
    return a.Get() + std::string(b);
  }
  friend std::string operator+(std::string_view a, const ProtectedString& b) {
    return std::string(a) + b.Get();
  }

  template <class Json>
  friend void to_json(Json& j, const ProtectedString& p) {
    j = p.Get();
  }
  template <class Json>
  friend void from_json(const Json& j, ProtectedString& p) {
    p = j.template get<std::string>();
  }

  // The masked bytes as stored (for tests of the masking itself).
  const std::string& maskedBytes() const { return masked_; }

 private:
  // XORs the bytes with the key stream of the current key (its own inverse).
  void Apply(std::string& bytes) const {
    std::uint64_t stream = key_;
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % 8 == 0) word = detail::SplitMix64(stream);
      bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^
                                   static_cast<unsigned char>(word >> (8 * (i % 8))));
    }
  }

  detail::MaskKeys keys_;
  std::uint64_t key_ = 0;
  std::string masked_;
};

}  // namespace engine
