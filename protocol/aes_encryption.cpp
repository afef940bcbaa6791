/*
 * Turns request text into AES-128 hexadecimal text and back through OpenSSL's EVP interface.
 * Encrypt and Decrypt both check the key size first and then share one cipher pass, Crypt; Encrypt
 * writes its result as hexadecimal, while Decrypt turns hexadecimal into bytes beforehand and
 * tests the result for UTF-8 afterwards. Failures found along the way are thrown as CodecError,
 * which TryDecrypt turns into an absent result. Calls share no state except the cipher pointer,
 * set on first use.
 */
#include "protocol/aes_encryption.h"

#include <openssl/evp.h>

#include <memory>

#include "protocol/hex.h"

namespace protocol {
namespace {

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// Has to run before Crypt: OpenSSL gets the key as a bare pointer and reads 16 bytes from it, so a
// shorter key would be read past its end.
void CheckKey(std::string_view key) {
  if (key.size() != AESEncryption::kKeySize) {
    throw CodecError("the AES key must be exactly 16 bytes, got " + std::to_string(key.size()));
  }
}

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The cipher is fetched once: an implicit fetch on every call costs more than the encryption
// of a whole request. The pointer never changes after its first initialisation.
const EVP_CIPHER* Aes128Ecb() {
  // The initialiser of a function-level static runs once even when several threads arrive
  // together. A fetched cipher is kept until the process ends, so callers must not free it.
  static const EVP_CIPHER* const kCipher = [] {
    const EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    return fetched ? fetched : EVP_aes_128_ecb();
  }();
  return kCipher;
}

// Runs one whole AES-128-ECB pass with PKCS#7 padding over `in`.
std::string Crypt(std::string_view key, const unsigned char* in, std::size_t size, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw CodecError("cannot create a cipher context");
  if (EVP_CipherInit_ex(ctx.get(), Aes128Ecb(), nullptr, Bytes(key), nullptr, encrypt ? 1 : 0) !=
      1) {
    throw CodecError("cannot initialise AES-128-ECB");
  }
  // Padding adds 1 to 16 bytes, so one spare block is enough: 5 bytes encrypt to 16, and 16 bytes
  // encrypt to 32.
  std::string out(size + AESEncryption::kBlockSize, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  // An empty text skips this step; the final call below then produces one block made of padding
  // alone.
  if (size > 0 && EVP_CipherUpdate(ctx.get(), dst, &written, in, static_cast<int>(size)) != 1) {
    throw CodecError(encrypt ? "encryption failed" : "decryption failed");
  }
  int tail = 0;
  // When decrypting, this checks the padding and strips it. A wrong key usually fails here but can
  // pass by chance, and the UTF-8 test in Decrypt may still catch that.
  if (EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1) {
    throw CodecError(encrypt ? "encryption failed" : "bad padding (wrong key or damaged text)");
  }
  out.resize(static_cast<std::size_t>(written + tail));
  return out;
}

}  // namespace

std::string AESEncryption::Encrypt(std::string_view key, std::string_view text) {
  CheckKey(key);
  return ByteArrayToHexString(Crypt(key, Bytes(text), text.size(), true));
}

std::string AESEncryption::Decrypt(std::string_view key, std::string_view hex) {
  CheckKey(key);
  const std::vector<std::uint8_t> cipher = HexStringToByteArray(hex);
  // Even an empty text encrypts to 16 bytes, so zero bytes cannot be a result of Encrypt.
  if (cipher.empty() || cipher.size() % kBlockSize != 0) {
    throw CodecError("the encrypted text must be a whole number of 16-byte blocks, got " +
                     std::to_string(cipher.size()) + " bytes");
  }
  std::string plain = Crypt(key, cipher.data(), cipher.size(), false);
  if (!IsValidUtf8(plain)) throw CodecError("the decrypted text is not valid UTF-8");
  return plain;
}

std::optional<std::string> AESEncryption::TryDecrypt(std::string_view key, std::string_view hex,
                                                     std::string* error) {
  try {
    // Only CodecError becomes an absent result; other exceptions, such as a failed allocation,
    // still reach the caller. On success `error` is left untouched.
    return Decrypt(key, hex);
  } catch (const CodecError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::string AESEncryption::ByteArrayToHexString(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '\0');
  char* dst = out.data();
  for (std::uint8_t b : bytes) {
    *dst++ = kDigits[b >> 4];
    *dst++ = kDigits[b & 0x0f];
  }
  return out;
}

std::string AESEncryption::ByteArrayToHexString(std::string_view bytes) {
  return ByteArrayToHexString(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> AESEncryption::HexStringToByteArray(std::string_view hex) {
  // An upper bound, since blanks only lower the count: "0a 1B" has 5 characters, gets room for 2
  // bytes and fills both.
  std::vector<std::uint8_t> out(hex.size() / 2);
  std::size_t count = 0;
  // Holds the first digit of a pair until the second arrives; -1 means none is waiting. For "4f"
  // it holds 4, then 4 * 16 + 15 stores 79.
  int high = -1;
  for (std::size_t i = 0; i < hex.size(); ++i) {
    const char c = hex[i];
    if (c == ' ') continue;
    const int v = HexDigitValue(c);
    if (v < 0) {
      throw CodecError("not a hexadecimal digit at position " + std::to_string(i));
    }
    if (high < 0) {
      high = v;
    } else {
      out[count++] = static_cast<std::uint8_t>((high << 4) | v);
      high = -1;
    }
  }
  if (high >= 0) throw CodecError("odd number of hexadecimal digits");
  out.resize(count);
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if ((c & 0xe0) == 0xc0) {
      len = 2;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      len = 3;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      len = 4;
      cp = c & 0x07;
    } else {
      // Bytes 0x80 to 0xbf can only continue a character, and 0xf8 and above do not occur in
      // UTF-8.
      return false;
    }
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // The smallest code point that needs each length, indexed by `len`. The bytes c1 bf decode to
    // 0x7f, below 0x80, so this overlong form is rejected.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += len;
  }
  return true;
}

}  // namespace protocol
