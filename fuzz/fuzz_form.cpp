// The form parser: any body either decodes (and its fields encode and decode back to the
// same fields) or is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto fields = protocol::DecodeForm(body, &error);
  if (!fields) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const auto again = protocol::DecodeForm(protocol::EncodeForm(*fields));
  if (!again || *again != *fields) __builtin_trap();
  (void)protocol::FindFormField(*fields, "param");
  if (auto text = protocol::FormUnescape(body)) {
    if (protocol::FormUnescape(protocol::FormEscape(*text)) != *text) __builtin_trap();
  }
  return 0;
}
