/*
 * Fills the settings from the environment and checks that the result can be used, as two separate
 * steps: loading does not check.
 */
#include "protocol/settings.h"

#include <cstdlib>

namespace protocol {

ProtocolSettings ProtocolSettings::FromEnvironment() {
  ProtocolSettings s;
  if (const char* v = std::getenv(std::string(kDomainVariable).c_str()); v && *v) {
    s.domainName = v;
  }
  if (const char* v = std::getenv(std::string(kKeyVariable).c_str()); v && *v) s.aesKey = v;
  return s;
}

std::optional<std::string> ProtocolSettings::Problem() const {
  if (aesKey.size() != AESEncryption::kKeySize) {
    return "the AES key must be exactly 16 bytes, got " + std::to_string(aesKey.size());
  }
  const std::string_view d = domainName;
  if (!(d.starts_with("http://") || d.starts_with("https://")) || d.find("://") + 3 == d.size()) {
    return "the server address must be an http or https address, got \"" + domainName + "\"";
  }
  return std::nullopt;
}

}  // namespace protocol
