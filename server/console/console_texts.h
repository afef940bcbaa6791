// The console's texts in English and Chinese.
#pragma once

#include <string_view>

namespace server::console {

enum class Lang { kEn, kZh };

// The text of `key` (the key itself when it has none).
std::string_view Text(Lang lang, std::string_view key);

}  // namespace server::console
