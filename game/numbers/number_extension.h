// The short display form of coin amounts: at most three integer digits, two truncated decimals
// and a unit suffix ("1.23K", "45.67M", "999.99AA"). Every coin amount shown to the player goes
// through NumberExtension::ToLargeNum.
//
// Suffix i stands for 10^(3i+3): "K", "M", "B", "T", then "AA" to "DZ" in alphabetical order; a
// value of D digits (D >= 4) takes suffix (D - 4) / 3, so "DZ" covers 325 to 327 digits. Beyond
// the table the suffix is "e" followed by the power of ten it stands for, so a value of 328 to
// 330 digits reads "1.00e327" to "999.99e327", the next three digit counts "e330", and so on.
//
// Texts are decimal integers: an optional "-" and at least one digit, nothing else (no blanks,
// no "+"); leading zeros are ignored. A label must never end the game, so any other text, and
// a floating value that is not finite, shows "0" and is reported to `log` (or to the standard
// error stream when no log is given); nothing here throws. The coin formatter of the UI shows
// coins through ToLargeNum with the engine's log.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/bignum.h"

namespace game {

class NumberExtension {
 public:
  static constexpr std::size_t kSuffixCount = 108;

  // The unit suffixes by index; index i stands for 10^(3i+3).
  static constexpr std::array<std::string_view, kSuffixCount> toLargeNumSign = {
      "K",  "M",  "B",  "T",                                                         //
      "AA", "AB", "AC", "AD", "AE", "AF", "AG", "AH", "AI", "AJ", "AK", "AL", "AM",  //
      "AN", "AO", "AP", "AQ", "AR", "AS", "AT", "AU", "AV", "AW", "AX", "AY", "AZ",  //
      "BA", "BB", "BC", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BK", "BL", "BM",  //
      "BN", "BO", "BP", "BQ", "BR", "BS", "BT", "BU", "BV", "BW", "BX", "BY", "BZ",  //
      "CA", "CB", "CC", "CD", "CE", "CF", "CG", "CH", "CI", "CJ", "CK", "CL", "CM",  //
      "CN", "CO", "CP", "CQ", "CR", "CS", "CT", "CU", "CV", "CW", "CX", "CY", "CZ",  //
      "DA", "DB", "DC", "DD", "DE", "DF", "DG", "DH", "DI", "DJ", "DK", "DL", "DM",  //
      "DN", "DO", "DP", "DQ", "DR", "DS", "DT", "DU", "DV", "DW", "DX", "DY", "DZ",  //
  };

  // Where a text that is not a decimal integer is reported.
  using Log = std::function<void(std::string_view)>;

  // The short form of a decimal integer text; up to three digits come back as they are
  // (without leading zeros), with their sign. Any other text gives "0" (reported).
  static std::string ToLargeNum(std::string_view text, const Log& log = {});
  static std::string ToLargeNum(const char* text, const Log& log = {}) {
    return ToLargeNum(std::string_view(text == nullptr ? "" : text), log);
  }
  static std::string ToLargeNum(const std::string& text, const Log& log = {}) {
    return ToLargeNum(std::string_view(text), log);
  }
  // The short form of a coin amount.
  static std::string ToLargeNum(const engine::BigNum& value) {
    return ToLargeNum(std::string_view(value.ToString()));
  }
  // -999 to 999 give their plain text, anything else the short form.
  static std::string ToLargeNum(int32_t value);
  static std::string ToLargeNum(int64_t value);
  // A value strictly between -1000 and 1000 gives its shortest round-trip text (e.g. "12.5");
  // anything else is rounded to an integer (halves away from zero) and shortened. A value that
  // is not finite gives "0" (reported).
  static std::string ToLargeNum(float value, const Log& log = {});
  static std::string ToLargeNum(double value, const Log& log = {});

  // The shortening step on an integer text (the same rules as ToLargeNum of a text).
  static std::string GetToLargeNum(std::string_view text, const Log& log = {});

  // The suffix for a value of `digit_count` digits (at least 4), also beyond the table.
  static std::string SuffixForDigits(std::size_t digit_count);
};

}  // namespace game
