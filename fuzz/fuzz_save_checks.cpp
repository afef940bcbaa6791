// The server's checks of the board and shop texts a save carries: any text is accepted with a
// compact form or refused with a reason, and an accepted text's compact form is accepted
// again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/rules/save_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string compact, error;
  if (server::rules::CheckBoardText(text, compact, error)) {
    std::string again, why;
    if (!server::rules::CheckBoardText(compact, again, why) || again != compact) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  std::vector<int> levels;
  compact.clear();
  error.clear();
  if (server::rules::CheckShopText(text, compact, levels, error)) {
    if (levels.size() != 88) __builtin_trap();
    if (server::rules::ShopLevels(compact) != levels) __builtin_trap();
    (void)server::rules::PurchasesBetween(levels, server::rules::ShopLevels(text));
  } else if (error.empty()) {
    __builtin_trap();
  }
  (void)server::rules::IsDecimalText(text);
  return 0;
}
