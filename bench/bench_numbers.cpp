/*
 * Times big-number work on decimal strings: shortening for labels, multiplying, dividing and
 * adding. Operands are built before each loop, so only the operation is measured.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "game/numbers/compute_string.h"
#include "game/numbers/number_calculate.h"
#include "game/numbers/number_extension.h"

namespace {

// Repeats 1 to 9, so 12 digits give 123456789123. With no zeros, the number has exactly n
// significant digits.
std::string Digits(std::size_t n) {
  std::string text;
  text.reserve(n);
  for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('1' + i % 9));
  return text;
}

// The short form of a coin amount of 300 digits, as every coin label shows it.
void BM_ToLargeNum300Digits(benchmark::State& state) {
  const std::string text = Digits(300);
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::NumberExtension::ToLargeNum(text));
  }
}
BENCHMARK(BM_ToLargeNum300Digits);

void BM_ComputeStringIntMultiply100Digits(benchmark::State& state) {
  const game::Sqrt::ComputeStringInt a(Digits(100));
  const game::Sqrt::ComputeStringInt b(Digits(99));
  for (auto _ : state) {
    benchmark::DoNotOptimize(a * b);
  }
}
BENCHMARK(BM_ComputeStringIntMultiply100Digits);

// The divisor equals the first 100 digits of the dividend, so the true quotient is just above
// 10^100 and has 101 digits.
void BM_ComputeStringIntDivide200By100Digits(benchmark::State& state) {
  const game::Sqrt::ComputeStringInt a(Digits(200));
  const game::Sqrt::ComputeStringInt b(Digits(100));
  for (auto _ : state) {
    benchmark::DoNotOptimize(a / b);
  }
}
BENCHMARK(BM_ComputeStringIntDivide200By100Digits);

void BM_NumberCalculateAdd100Digits(benchmark::State& state) {
  const std::string a = Digits(99);
  const std::string b = Digits(98);
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::NumberCalculate::add(a, b));
  }
}
BENCHMARK(BM_NumberCalculateAdd100Digits);

}  // namespace

BENCHMARK_MAIN();
