// Coin amounts and the conversions the game needs between them, formula results and texts.
#pragma once

#include <string>
#include <string_view>

#include <gmpxx.h>

#include "engine/bignum.h"

namespace game {

using BigNum = engine::BigNum;

// The amount of a formula result.
inline BigNum ToBigNum(const mpz_class& value) {
  return BigNum(value);
}
// A decimal text as an amount. Surrounding blanks and one leading "+" are allowed; an empty,
// blank or non-numeric text is zero and sets `ok` false.
BigNum ParseBigNum(std::string_view text, bool* ok = nullptr);
// Decimal digits with a leading "-" for negative amounts.
inline std::string ToDecimal(const BigNum& value) {
  return value.ToString();
}

}  // namespace game
