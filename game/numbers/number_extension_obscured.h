// The short display form (see number_extension.h) for the masked number types.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "engine/protected.h"
#include "game/numbers/number_extension.h"

namespace game {

class NumberExtensionObscured {
 public:
  // The same unit suffixes as NumberExtension::toLargeNumSign.
  static constexpr std::array<std::string_view, NumberExtension::kSuffixCount> toLargeNumSign =
      NumberExtension::toLargeNumSign;

  // Diagnostic sink for the log line of the 64-bit form; it carries no behaviour.
  using Log = std::function<void(std::string_view)>;

  // The same thresholds and results as NumberExtension::ToLargeNum on the plain value.
  static std::string ToLargeNum(const engine::ProtectedInt& value);
  // Also writes "Str:" followed by the integer text to `log` when one is given.
  static std::string ToLargeNum(const engine::ProtectedLong& value, const Log& log = {});
  static std::string ToLargeNum(const engine::ProtectedFloat& value);
  static std::string ToLargeNum(const engine::ProtectedDouble& value);

  static std::string GetToLargeNum(std::string_view text);
};

}  // namespace game
