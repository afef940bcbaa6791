/*
 * Unwraps the masked number types with Get and hands the plain value to NumberExtension, which
 * does the formatting.
 */
#include "game/numbers/number_extension_obscured.h"

#include <algorithm>

namespace game {

// GetToLargeNum below takes its suffixes from NumberExtension's table; a difference between the
// two tables stops the build here.
static_assert(std::equal(std::begin(NumberExtensionObscured::toLargeNumSign),
                         std::end(NumberExtensionObscured::toLargeNumSign),
                         std::begin(NumberExtension::toLargeNumSign),
                         std::end(NumberExtension::toLargeNumSign)));

std::string NumberExtensionObscured::ToLargeNum(const engine::ProtectedInt& value) {
  return NumberExtension::ToLargeNum(value.Get());
}

std::string NumberExtensionObscured::ToLargeNum(const engine::ProtectedLong& value,
                                                const Log& log) {
  // One read of the value serves both the log line and the result: 1234567 logs "Str:1234567" and
  // returns "1.23M".
  const std::string text = std::to_string(value.Get());
  if (log) log("Str:" + text);
  return GetToLargeNum(text);
}

std::string NumberExtensionObscured::ToLargeNum(const engine::ProtectedFloat& value) {
  // No log is passed, so a value that is not finite is reported on the standard error stream.
  return NumberExtension::ToLargeNum(value.Get());
}

std::string NumberExtensionObscured::ToLargeNum(const engine::ProtectedDouble& value) {
  return NumberExtension::ToLargeNum(value.Get());
}

// The tables are equal (checked above), so the plain shortening step serves both.
std::string NumberExtensionObscured::GetToLargeNum(std::string_view text) {
  return NumberExtension::GetToLargeNum(text);
}

}  // namespace game
