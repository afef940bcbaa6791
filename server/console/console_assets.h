// The console's style sheet and its one small script (the figures page's charts), served from
// the program itself.
#pragma once

#include <string_view>

namespace server::console {

std::string_view ConsoleCss();
std::string_view ConsoleScript();

}  // namespace server::console
