// The AES+hex codec: any text given to Decrypt either decrypts to valid UTF-8 that encrypts
// back to the same blocks, or is refused with CodecError; nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/aes_encryption.h"

using protocol::AESEncryption;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view key = AESEncryption::DEFAULT_KEY;
  std::string error;
  if (auto plain = AESEncryption::TryDecrypt(key, input, &error)) {
    if (!protocol::IsValidUtf8(*plain)) __builtin_trap();
    // Encrypting the text again gives the same blocks (the hex digits in small letters,
    // blanks gone).
    std::string digits;
    for (char c : input) {
      if (c == ' ') continue;
      digits += (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (AESEncryption::Encrypt(key, *plain) != digits) __builtin_trap();
  }
  // Any input encrypts and decrypts back to itself when it is UTF-8.
  if (protocol::IsValidUtf8(input)) {
    if (AESEncryption::Decrypt(key, AESEncryption::Encrypt(key, input)) != input) __builtin_trap();
  }
  try {
    const auto bytes = AESEncryption::HexStringToByteArray(input);
    if (AESEncryption::ByteArrayToHexString(bytes).size() != bytes.size() * 2) __builtin_trap();
  } catch (const protocol::CodecError&) {
  }
  return 0;
}
