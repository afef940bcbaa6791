// The price and earnings formulas of the cars.
//
// The economy ratios are floats (the scene may tune them) but every formula uses them as
// integer percentages: the single-precision product of the ratio and 100, truncated toward
// zero. So 1.17 gives 116 and 2.1 gives 209. All arithmetic is on arbitrary-precision integers
// and every division truncates toward zero, in the order the formulas give.
#pragma once

#include <gmpxx.h>

namespace game::economy {

// trunc(float(ratio * 100)).
int RatioFactor(float ratio);

struct BuyFactors {
  int step1 = 1500;    // car index 0 → 1
  int step2 = 450;     // index 1 → 2
  int stepRest = 266;  // per index from 2 upward
};

struct EarnFactors {
  int upTo5 = 209;  // per index up to index 5
  int from6 = 225;  // per index from index 6 on
};

// Base price of car `index` at shop level 1; 0 for a negative index.
mpz_class BasePrice(const mpz_class& initial, const BuyFactors& f, int index);
// The price at shop level `level` with the level step `levelFactor` (percent); levels below 2
// leave the base price unchanged.
mpz_class LevelPrice(const mpz_class& basePrice, int levelFactor, int level);
// Earnings per second of a car of `index`; 0 for a negative index.
mpz_class SecondEarnings(const mpz_class& initial, const EarnFactors& f, int index);

}  // namespace game::economy
