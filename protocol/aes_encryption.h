// The request codec: AES-128 in ECB mode with PKCS#7 padding, written as hexadecimal text.
//
// The key is always passed in by the caller (it is a setting that must match the server);
// `DEFAULT_KEY` is only its default value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// A malformed input of the codec: bad hexadecimal, a wrong length, a wrong key size, bad
// padding or a plaintext that is not UTF-8.
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct AESEncryption {
  // The default shared key: 16 ASCII characters whose bytes are the AES-128 key.
  static constexpr std::string_view DEFAULT_KEY = "q7wz2mx9rb4tne8p";
  static constexpr std::size_t kKeySize = 16;
  static constexpr std::size_t kBlockSize = 16;

  // The lowercase hexadecimal text of the encrypted UTF-8 bytes of `text`. Throws CodecError
  // when the key is not exactly 16 bytes.
  static std::string Encrypt(std::string_view key, std::string_view text);

  // The inverse of Encrypt. Blanks (" ") are removed first and the digits may be of either
  // case. Throws CodecError on malformed hexadecimal, a length that is not a whole number of
  // blocks, a wrong key size, bad padding or a result that is not valid UTF-8.
  static std::string Decrypt(std::string_view key, std::string_view hex);

  // As Decrypt, but reports a failure as an absent result with its description in `error`
  // (when given) instead of throwing.
  static std::optional<std::string> TryDecrypt(std::string_view key, std::string_view hex,
                                               std::string* error = nullptr);

  // Two lowercase digits per byte, high digit first, no separators.
  static std::string ByteArrayToHexString(std::span<const std::uint8_t> bytes);
  static std::string ByteArrayToHexString(std::string_view bytes);

  // Pairs of hexadecimal digits of either case, blanks ignored. Throws CodecError on a
  // character that is not a digit or a blank, or on an odd number of digits.
  static std::vector<std::uint8_t> HexStringToByteArray(std::string_view hex);
};

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace protocol
