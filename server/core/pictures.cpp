/*
 * Draws badge pictures from names and encodes them as PNG without an image or compression library.
 * The constructor walks the config once and sends each acceptable new name through
 * GeneratePicture, which hashes the name, fills an RGBA buffer and passes it to EncodePng. Find
 * then only looks up finished bytes. The drawing depends on nothing but the name and size, so a
 * name keeps its picture across restarts.
 */
#include "server/core/pictures.h"

#include <array>
#include <cmath>

namespace server::core {
namespace {

// The table is filled once, on the first call. Since the value is inverted at both ends, passing a
// finished result back as `crc` continues the sum over further data.
std::uint32_t Crc32(std::string_view data, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Big-endian, as PNG fields and the zlib checksum require: 0x01020304 becomes the bytes 01 02 03
// 04.
void Put32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

// The length counts the data alone, while the CRC covers type and data but not the length; hence
// the separate `body`.
void Chunk(std::string& out, std::string_view type, std::string_view data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  Put32(out, Crc32(body));
}

// A zlib stream of stored (uncompressed) deflate blocks: the pictures are tiny, so a
// compressor is not worth a dependency.
std::string ZlibStored(std::string_view data) {
  std::string out = {static_cast<char>(0x78), static_cast<char>(0x01)};
  std::size_t at = 0;
  // Runs at least once, so that empty input still gets its final block. A block's length has 16
  // bits: 70000 bytes become blocks of 65535 and 4465, and only the second carries the last-block
  // flag.
  do {
    const std::size_t n = std::min<std::size_t>(65535, data.size() - at);
    const bool last = at + n == data.size();
    out.push_back(static_cast<char>(last ? 1 : 0));
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    // The length is repeated as its complement, low byte first like the length itself; a decoder
    // rejects the block if the two disagree.
    out.push_back(static_cast<char>(~n & 0xFF));
    out.push_back(static_cast<char>((~n >> 8) & 0xFF));
    out.append(data.substr(at, n));
    at += n;
  } while (at < data.size());
  // Adler-32 of the uncompressed bytes, reduced at each step so that neither sum can overflow.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(out, (b << 16) | a);
  return out;
}

std::uint32_t Fnv1a(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Expects h in [0, 360) and s and v in [0, 1]; fractions are cut off, not rounded. For h 120, s
// 0.75, v 0.85: c is 0.6375, x is 0 and m is 0.2125, giving 54, 216, 54.
void HsvToRgb(double h, double s, double v, std::uint8_t rgb[3]) {
  const double c = v * s;
  const double x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1));
  const double m = v - c;
  double r = 0, g = 0, b = 0;
  if (h < 60) {
    r = c, g = x;
  } else if (h < 120) {
    r = x, g = c;
  } else if (h < 180) {
    g = c, b = x;
  } else if (h < 240) {
    g = x, b = c;
  } else if (h < 300) {
    r = x, b = c;
  } else {
    r = c, b = x;
  }
  rgb[0] = static_cast<std::uint8_t>((r + m) * 255);
  rgb[1] = static_cast<std::uint8_t>((g + m) * 255);
  rgb[2] = static_cast<std::uint8_t>((b + m) * 255);
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header += {8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, no filter method, not interlaced
  Chunk(out, "IHDR", header);
  std::string raw;
  // Each row takes one filter byte plus four bytes per pixel: 385 for a width of 96.
  raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 4 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * width * 4,
               static_cast<std::size_t>(width) * 4);
  }
  Chunk(out, "IDAT", ZlibStored(raw));
  Chunk(out, "IEND", "");
  return out;
}

std::string GeneratePicture(std::string_view name, int size) {
  const std::uint32_t h = Fnv1a(name);
  std::uint8_t outer[3], inner[3];
  const double hue = static_cast<double>(h % 360);
  HsvToRgb(hue, 0.75, 0.85, outer);
  // The wrap keeps the second hue inside the range HsvToRgb expects: 340 becomes 20.
  HsvToRgb(std::fmod(hue + 40, 360), 0.45, 1.0, inner);
  const int spokes = 3 + static_cast<int>((h >> 9) % 5);
  // Starts as all zeros, so pixels that the loop skips outside the outer radius stay fully
  // transparent.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
  // The centre lies between pixels for an even size (47.5 for 96), which keeps the badge
  // symmetric.
  const double c = (size - 1) / 2.0;
  const double r_outer = size * 0.47, r_inner = size * 0.30;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x - c, dy = y - c;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d > r_outer) continue;
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      const double angle = std::atan2(dy, dx);
      // The sine is near zero along twice `spokes` directions, so 3 draws six rays, in the outer
      // colour on the inner disc.
      const bool spoke = std::fabs(std::sin(angle * spokes)) < 0.18 && d < r_inner;
      const std::uint8_t* colour = (d < r_inner && !spoke) ? inner : outer;
      p[0] = colour[0];
      p[1] = colour[1];
      p[2] = colour[2];
      p[3] = 255;
    }
  }
  return EncodePng(size, size, rgba);
}

bool IsPictureName(std::string_view name) {
  if (name.empty() || name.size() > 128 || !name.ends_with(".png")) return false;
  if (name.front() == '/' || name.back() == '/') return false;
  std::size_t part_start = 0;
  // Goes one step past the end so that the last part is checked like those before a slash.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/') {
      const std::string_view part = name.substr(part_start, i - part_start);
      if (part.empty() || part == "." || part == ".." || part.front() == '.') return false;
      part_start = i + 1;
      continue;
    }
    const char c = name[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

Pictures::Pictures(const Config& config) {
  auto add = [&](const std::string& name) {
    // A name that fails the check or is already present is skipped without an error; Find returns
    // null for a refused one.
    if (IsPictureName(name) && !files_.count(name)) files_.emplace(name, GeneratePicture(name));
  };
  add(config.server.default_head_picture);
  add("invite.png");
  for (const auto& slot : config.rules.wheel.slots) add(slot.image);
  for (const auto& t : config.rules.tasks.daily) add(t.icon);
  for (const auto& t : config.rules.tasks.game) add(t.icon);
  for (const auto& p : config.rules.account.payout.platforms) add(p.icon);
  add(config.rules.account.invite.image);
}

// The pointer stays valid as long as this object lives: the map is filled only in the constructor.
const std::string* Pictures::Find(std::string_view name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace server::core
