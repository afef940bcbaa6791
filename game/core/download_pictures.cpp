/*
 * Fetches a picture by URL through the shared HTTP client and hands it over as a sprite that holds
 * the undecoded file and its size in pixels. The public call starts a routine that waits frame by
 * frame until the client's callback has stored the response, while the per-frame update polls the
 * client. The size is read from the PNG, GIF or JPEG header, which also decides whether the
 * response counts as a picture.
 */
#include "game/core/download_pictures.h"

#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "game/net/network_communication.h"

namespace game {

namespace {

// The cast keeps bytes from 0x80 up from turning negative where char is signed, which would spoil
// the shifts and comparisons. The index is not checked here, so callers test the length first.
unsigned Byte(const std::string& s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

}  // namespace

// Go by the return value: a picture over 16384 pixels on a side yields false but leaves its size
// in the outputs.
bool DownloadPictures::PictureSize(const std::string& b, int& width, int& height) {
  width = height = 0;
  if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    // PNG stores sizes with the high byte first: 00 00 02 80 gives 640. A value too large for int
    // turns negative and fails the final range check.
    width = static_cast<int>((Byte(b, 16) << 24) | (Byte(b, 17) << 16) | (Byte(b, 18) << 8) |
                             Byte(b, 19));
    height = static_cast<int>((Byte(b, 20) << 24) | (Byte(b, 21) << 16) | (Byte(b, 22) << 8) |
                              Byte(b, 23));
  } else if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
    // GIF stores the low byte first: 40 01 gives 64 + 256 = 320.
    width = static_cast<int>(Byte(b, 6) | (Byte(b, 7) << 8));
    height = static_cast<int>(Byte(b, 8) | (Byte(b, 9) << 8));
  } else if (b.size() >= 4 && Byte(b, 0) == 0xFF && Byte(b, 1) == 0xD8) {
    // JPEG: the first start-of-frame segment holds the size.
    std::size_t i = 2;
    while (i + 9 < b.size()) {
      if (Byte(b, i) != 0xFF) return false;
      const unsigned marker = Byte(b, i + 1);
      const std::size_t len = (Byte(b, i + 2) << 8) | Byte(b, i + 3);
      // C4, C8 and CC lie in this range but are not frame headers, so their bytes must not be read
      // as a size.
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        height = static_cast<int>((Byte(b, i + 5) << 8) | Byte(b, i + 6));
        width = static_cast<int>((Byte(b, i + 7) << 8) | Byte(b, i + 8));
        break;
      }
      // The length counts its own two bytes but not the marker's two: a segment at 2 with length
      // 16 leads to 20.
      i += 2 + len;
    }
  }
  return width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

void DownloadPictures::Update() {
  // The shared client is also polled by the network component; polling twice is harmless and
  // keeps downloads going in scenes without it.
  NetworkCommunication::Client(engine()).Poll();
}

engine::RoutineHandle DownloadPictures::DownloadPicturesFromUrl(std::string url, Success success,
                                                                Error error, Progress progress) {
  return StartCoroutine(
      Download(std::move(url), std::move(success), std::move(error), std::move(progress)));
}

// The parameters are taken by value so that the routine owns them across its waits; references
// could dangle after the first one.
engine::Routine DownloadPictures::Download(std::string url, Success success, Error error,
                                           Progress progress) {
  HttpClient& client = NetworkCommunication::Client(engine());
  // Shared ownership lets the callback write its result even if the routine has already ended.
  auto result = std::make_shared<HttpResponse>();
  auto done = std::make_shared<bool>(false);
  ++downloads;
  HttpRequest request;
  request.url = url;
  const HttpClient::Id id = client.Start(std::move(request), [result, done](HttpResponse r) {
    *result = std::move(r);
    *done = true;
  });
  float last = static_cast<float>(client.Progress(id));
  while (!*done) {
    const float now = static_cast<float>(client.Progress(id));
    if (progress) progress(last, now);
    last = now;
    co_await engine::next_frame();
  }
  int w = 0;
  int h = 0;
  if (!result->ok() || !PictureSize(result->body, w, h)) {
    engine().Log("DownloadPictures: " + url + ": " +
                 (result->ok() ? std::string("not a picture") : result->error));
    if (error) error();
    co_return;
  }
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = url;
  sprite->size = engine::Vec2{static_cast<float>(w), static_cast<float>(h)};
  sprite->encoded =
      std::make_shared<const std::vector<std::uint8_t>>(result->body.begin(), result->body.end());
  if (success) success(sprite);
}

}  // namespace game
