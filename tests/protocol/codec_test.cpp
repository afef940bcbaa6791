/*
 * Pins down the AES-128-ECB text codec and its hex and UTF-8 helpers with fixed answers. Plain
 * text goes in and hex digits come out, and the same pairs are run backwards. Malformed input must
 * be reported both by exception and through an error text. The tests share only the key constant,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "protocol/aes_encryption.h"

namespace {

using protocol::AESEncryption;
using protocol::CodecError;

constexpr std::string_view kKey = AESEncryption::DEFAULT_KEY;

// Known answers computed with `openssl enc -aes-128-ecb -K <hex of key> -nosalt`.
struct KnownAnswer {
  std::string key;
  std::string plain;
  std::string cipher;
};

// The empty text's cipher is also the second block of the 16-byte row: both encrypt one whole
// block of padding, and ECB turns equal blocks into equal output.
const KnownAnswer kKnown[] = {
    {std::string(kKey), "{}", "5b801666cc3ef383fd56c84ed72c21cc"},
    {std::string(kKey), "", "881680173c3694b42568df5497fff542"},
    // A whole 16-byte text gets a whole block of padding.
    {std::string(kKey), "0123456789abcdef",
     "e67bb7afb737e75943302a4d8432d8eb881680173c3694b42568df5497fff542"},
    {std::string(kKey), R"({"uid":42,"languageCode":1})",
     "865ae5e6f25c6d640b3e29a31bfd4897eda52fb8b7a7b1b1286792decbe52dbb"},
    {std::string(kKey), "h\xc3\xa9llo w\xc3\xb6rld \xe2\x82\xac",
     "5cf64c6f8088118fdcb4862cac290719e1d49fa2a738e70b44571c094bf56125"},
    {"abcdefghijklmnop", "{}", "bd4a9ef1a2eb387b1bc7198953435fd5"},
};

TEST(ProtocolAes, EncryptAndDecryptKnownAnswers) {
  for (const auto& k : kKnown) {
    SCOPED_TRACE(k.plain);
    EXPECT_EQ(AESEncryption::Encrypt(k.key, k.plain), k.cipher);
    EXPECT_EQ(AESEncryption::Decrypt(k.key, k.cipher), k.plain);
  }
}

// Decrypt ignores spaces between, before and after the digits and takes either letter case,
// whereas Encrypt must match the lower-case table exactly.
TEST(ProtocolAes, DecryptAcceptsBlanksAndCapitals) {
  const std::string spaced = "5B 80 16 66 CC 3E F3 83 FD 56 C8 4E D7 2C 21 CC";
  EXPECT_EQ(AESEncryption::Decrypt(kKey, spaced), "{}");
  EXPECT_EQ(AESEncryption::Decrypt(kKey, "  5b801666CC3ef383fd56c84ed72c21Cc "), "{}");
}

TEST(ProtocolAes, MalformedInputsAreClearErrors) {
  struct Case {
    std::string what;
    std::string key;
    std::string hex;
  };
  // A block is 32 digits, so the rows of 31, 16 and 48 digits are refused for length. Keys must be
  // exactly 16 bytes; these have 5 and 17.
  const Case cases[] = {
      {"empty text", std::string(kKey), ""},
      {"only blanks", std::string(kKey), "   "},
      {"odd number of digits", std::string(kKey), "5b801666cc3ef383fd56c84ed72c21c"},
      {"not a digit", std::string(kKey), "5b801666cc3ef383fd56c84ed72c21cg"},
      {"tab is not a blank", std::string(kKey), "5b801666cc3ef383\tfd56c84ed72c21cc"},
      {"half a block", std::string(kKey), "5b801666cc3ef383"},
      {"block and a half", std::string(kKey), "5b801666cc3ef383fd56c84ed72c21cc5b801666cc3ef383"},
      // A block whose last byte decrypts to 0x00: no valid padding.
      {"bad padding", std::string(kKey), "6ffa9eccafd3669f4d4df0483634c0fb"},
      {"wrong key", "abcdefghijklmnop", "5b801666cc3ef383fd56c84ed72c21cc"},
      // Valid padding around the bytes ff fe: not a UTF-8 text.
      {"not UTF-8", std::string(kKey), "7fb249e44a3d1c8624707be976cb4929"},
      {"short key", "short", "5b801666cc3ef383fd56c84ed72c21cc"},
      {"long key", "0123456789abcdefX", "5b801666cc3ef383fd56c84ed72c21cc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(AESEncryption::Decrypt(c.key, c.hex), CodecError);
    // Declared afresh for each case, so a text found in it comes from this call.
    std::string error;
    EXPECT_FALSE(AESEncryption::TryDecrypt(c.key, c.hex, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
  EXPECT_THROW(AESEncryption::Encrypt("short", "{}"), CodecError);
}

TEST(ProtocolAes, CipherLengthIsWholeBlocks) {
  std::string text;
  for (int n = 0; n <= 40; ++n) {
    const std::string hex = AESEncryption::Encrypt(kKey, text);
    // Padding adds 1 to 16 bytes: n = 15 gives 32 digits, n = 16 already gives 64.
    EXPECT_EQ(hex.size(), static_cast<std::size_t>((n / 16 + 1) * 32)) << n;
    EXPECT_EQ(AESEncryption::Decrypt(kKey, hex), text);
    text.push_back(static_cast<char>('a' + n % 26));
  }
}

TEST(ProtocolHex, RoundTripOfEveryByteValue) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  const std::string hex = AESEncryption::ByteArrayToHexString(bytes);
  ASSERT_EQ(hex.size(), 512u);
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  // Byte b sits at digit 2 * b, so 504 is where byte 252 (fc) starts.
  EXPECT_EQ(hex.substr(504), "fcfdfeff");
  const auto back = AESEncryption::HexStringToByteArray(hex);
  EXPECT_EQ(std::string(back.begin(), back.end()), bytes);
  // Empty hex is a valid empty array here, although Decrypt refuses it.
  EXPECT_TRUE(AESEncryption::HexStringToByteArray("").empty());
  EXPECT_THROW(AESEncryption::HexStringToByteArray("abc"), CodecError);
  EXPECT_THROW(AESEncryption::HexStringToByteArray("0x10"), CodecError);
}

TEST(ProtocolUtf8, AcceptsWellFormedRejectsTheRest) {
  EXPECT_TRUE(protocol::IsValidUtf8(""));
  EXPECT_TRUE(protocol::IsValidUtf8("plain \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x9a\x97"));
  // In order: two overlong forms, a surrogate, a value above U+10FFFF, a lone continuation byte, a
  // cut sequence and a byte UTF-8 never uses.
  for (const char* bad : {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80",
                          "\xe4\xb8", "\xff"}) {
    EXPECT_FALSE(protocol::IsValidUtf8(bad)) << bad;
  }
}

}  // namespace
