/*
 * Computes car prices and earnings as chains of percentage steps on GMP integers. Each formula
 * multiplies its factors together first and divides by powers of 100 afterwards, so fractions are
 * not lost at every step. Factors arrive as whole percentages, the form RatioFactor produces from
 * a float ratio. BasePrice's result can be passed to LevelPrice, which adds the shop level's
 * growth.
 */
#include "game/core/economy.h"

#include <cmath>

namespace game::economy {

namespace {

// GMP's power function takes an unsigned base, so the sign is put back for odd exponents. Exponent
// 0 gives 1, which makes a chain of no steps neutral.
mpz_class Pow(long base, unsigned long exponent) {
  mpz_class out;
  mpz_ui_pow_ui(out.get_mpz_t(), static_cast<unsigned long>(base < 0 ? -base : base), exponent);
  if (base < 0 && (exponent % 2) == 1) out = -out;
  return out;
}

mpz_class TruncDiv(const mpz_class& a, const mpz_class& b) {
  mpz_class q;
  mpz_tdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return q;
}

}  // namespace

int RatioFactor(float ratio) {
  // The product is rounded to single precision before it is truncated: 1.17f * 100 is
  // 116.99999 in float, so the factor is 116.
  volatile float product = ratio * 100.0f;
  float p = product;
  // Converting NaN or infinity to int is undefined, so both give factor 0.
  if (!std::isfinite(p)) return 0;
  return static_cast<int>(std::trunc(p));
}

mpz_class BasePrice(const mpz_class& initial, const BuyFactors& f, int index) {
  if (index < 0) return 0;
  if (index == 0) return initial;
  if (index == 1) return TruncDiv(initial * f.step1, 100);
  if (index == 2) return TruncDiv(TruncDiv(initial * f.step1 * f.step2, 100), 100);
  const auto steps = static_cast<unsigned long>(index - 2);
  // With initial 100 and the default factors, index 3 multiplies to 17955000000; the divisions by
  // 100, 100 and 100 leave 17955.
  mpz_class value = initial * f.step1 * f.step2 * Pow(f.stepRest, steps);
  value = TruncDiv(value, 100);
  value = TruncDiv(value, 100);
  return TruncDiv(value, Pow(100, steps));
}

mpz_class LevelPrice(const mpz_class& basePrice, int levelFactor, int level) {
  if (level <= 1) return basePrice;
  const auto steps = static_cast<unsigned long>(level - 1);
  return TruncDiv(basePrice * Pow(levelFactor, steps), Pow(100, steps));
}

mpz_class SecondEarnings(const mpz_class& initial, const EarnFactors& f, int index) {
  if (index < 0) return 0;
  if (index <= 5) {
    const auto steps = static_cast<unsigned long>(index);
    // Initial 3 at 209 percent and index 2 gives 131043 / 10000 = 13; truncating after each step
    // would give 12.
    return TruncDiv(initial * Pow(f.upTo5, steps), Pow(100, steps));
  }
  const auto steps = static_cast<unsigned long>(index - 5);
  mpz_class value = TruncDiv(initial * Pow(f.upTo5, 5) * Pow(f.from6, steps), Pow(100, 5));
  return TruncDiv(value, Pow(100, steps));
}

}  // namespace game::economy
