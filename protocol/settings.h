// The protocol settings that must match the server: the base address and the AES key. Both
// have documented defaults; a program may override them from its configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/aes_encryption.h"
#include "protocol/network_url.h"

namespace protocol {

struct ProtocolSettings {
  // Environment variables read by FromEnvironment.
  static constexpr std::string_view kDomainVariable = "VELOTRIX_SERVER_URL";
  static constexpr std::string_view kKeyVariable = "VELOTRIX_AES_KEY";

  std::string domainName{NetworkCommunicationURL::DOMAIN_NAME};
  std::string aesKey{AESEncryption::DEFAULT_KEY};

  // The defaults, overridden by the environment variables that are set and not empty.
  static ProtocolSettings FromEnvironment();

  // A description of the first unusable value (key not 16 bytes, base address not http or
  // https), or absent when both are usable.
  std::optional<std::string> Problem() const;

  // The full address of `path` on the configured server.
  std::string Address(std::string_view path) const {
    return NetworkCommunicationURL::Address(domainName, path);
  }
};

}  // namespace protocol
