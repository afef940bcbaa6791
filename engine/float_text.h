#pragma once

// The shortest decimal text that reads back as the same value, like std::to_chars(first,
// last, value): fixed or scientific notation, whichever is shorter (fixed on a tie). The
// browser build's C++ library (libc++ 13) has no floating-point to_chars; there the text is
// found with snprintf, on the desktop to_chars does it.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

template <typename T>
std::string ShortestFloatText(T value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
  char sci[64];
  int digits = 1;
  for (; digits <= 17; ++digits) {
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
    const double back = std::strtod(sci, nullptr);
    if (static_cast<T>(back) == value) break;
  }
  // The decimal exponent of the scientific text gives the fixed text's decimals.
  const char* e = sci;
  while (*e != '\0' && *e != 'e') ++e;
  const int exponent = *e == 'e' ? std::atoi(e + 1) : 0;
  char fixed[400];
  const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
  std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(value));
  // to_chars writes the exponent with at least two digits and no "+0" padding beyond that,
  // as printf does.
  std::string s(sci);
  std::string f(fixed);
  return f.size() <= s.size() ? f : s;
#else
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
#endif
}

}  // namespace engine
