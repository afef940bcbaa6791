// Pictures named by address (wheel slots, head pictures, payment icons, the invitation's
// picture, the payment code), downloaded over the game's HTTP client and handed back as
// sprites on the main thread.
//
// DownloadPicturesFromUrl starts a step routine: a plain GET of the address (none of the
// server's headers); once per frame it reports the progress (previous and current, 0..1) and,
// when the download has ended, calls `error` (a network failure, an HTTP error status, or an
// answer that is not a picture) or `success` with a sprite of the whole picture, pivot at the
// centre. Any callback may be absent.
//
// Nothing is kept between calls: every call downloads again (a picture the server changed at
// the same address shows its new look; a failed download is retried by calling again).
// Several downloads run at once; each calls back in the order the downloads finish.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene_helpers.h"

namespace game {

class DownloadPictures : public engine::SceneSingleton<DownloadPictures> {
 public:
  using Success = std::function<void(std::shared_ptr<const engine::Sprite>)>;
  using Error = std::function<void()>;
  using Progress = std::function<void(float last, float now)>;

  engine::RoutineHandle DownloadPicturesFromUrl(std::string url, Success success = {},
                                                Error error = {}, Progress progress = {});

  // How many downloads went to the network (for tests and diagnostics).
  int downloads = 0;

  // Reads the size of a PNG, JPEG or GIF picture from its bytes; false for anything else.
  static bool PictureSize(const std::string& bytes, int& width, int& height);

 protected:
  void Update() override;

 private:
  engine::Routine Download(std::string url, Success success, Error error, Progress progress);
};

}  // namespace game
