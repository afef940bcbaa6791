/*
 * Keeps a stable device id and answers the native calls on the desktop. The id comes from
 * device.json, else from the copy in the settings, else from a new random draw, and both places
 * are then brought into line with it. DesktopBridge does this work on the first request and holds
 * the result in memory. Clipboard, toast and system facts come from PlatformServices.
 */
#include "game/platform/device_bridge.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/localization.h"
#include "engine/settings.h"
#include "game/platform/platform_services.h"

namespace game {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "device.json";
constexpr const char* kSettingsCopy = "deviceId";

// Accepts 36 characters with dashes at 8, 13, 18 and 23 and hex digits of either case elsewhere;
// the version digit is not checked.
bool LooksLikeId(const std::string& id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Leaves `problem` empty when the file does not exist, so the caller can tell a missing file from
// a damaged one.
std::string ReadIdFile(const fs::path& file, std::string& problem) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, a broken text gives a discarded value, which fails is_object and
  // counts as damage.
  const auto j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_object() && j.contains("deviceId") && j["deviceId"].is_string()) {
    std::string id = j["deviceId"].get<std::string>();
    if (LooksLikeId(id)) return id;
  }
  problem = file.string() + " is damaged";
  return {};
}

bool WriteIdFile(const fs::path& file, const std::string& id) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  const fs::path tmp = file.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << nlohmann::json{{"deviceId", id}}.dump() << "\n";
    out.flush();
    if (!out) return false;
  }
  // The inner block has closed the stream by now, so the rename moves a finished file; a failed
  // write returned earlier and left the old file as it was.
  fs::rename(tmp, file, ec);
  return !ec;
}

}  // namespace

std::string RandomGuid(std::mt19937_64& random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uniform_int_distribution<int> nibble(0, 15);
  std::string s;
  for (int i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      s += '-';
    } else if (i == 14) {
      s += '4';
    } else if (i == 19) {
      // Limits the variant digit to 8, 9, a or b: a draw of 13 gives 8 + 13 % 4 = 9.
      s += kHex[8 + nibble(random) % 4];
    } else {
      s += kHex[nibble(random)];
    }
  }
  return s;
}

std::string LoadOrCreateDeviceId(const fs::path& folder, engine::Settings* settings,
                                 std::mt19937_64& random,
                                 const std::function<void(const std::string&)>& log) {
  const fs::path file = folder / kFileName;
  std::string problem;
  std::string id = ReadIdFile(file, problem);
  if (!problem.empty() && log) log(problem);
  const std::string copy = settings != nullptr ? settings->GetString(kSettingsCopy) : "";
  if (id.empty() && LooksLikeId(copy)) {
    id = copy;
    if (log) log("the device id was restored from the stored settings");
  }
  const bool fresh = id.empty();
  if (fresh) id = RandomGuid(random);
  // Also writes when the id came from the settings copy, since the file is then missing or
  // damaged. A failed write is only logged and the id is still returned.
  if (fresh || !problem.empty() || !fs::exists(file)) {
    if (!WriteIdFile(file, id) && log) log("cannot write " + file.string());
  }
  // A valid file wins over a differing copy, which is overwritten here.
  if (settings != nullptr && copy != id) settings->SetString(kSettingsCopy, id);
  return id;
}

const std::string& DesktopBridge::deviceId() {
  if (device_id_.empty()) {
    auto& services = PlatformServices::Of(engine_);
    engine::Settings* settings = engine_.FindService<engine::Settings>();
    const fs::path folder = services.dataFolder.empty() ? engine::Settings::DefaultDirectory()
                                                        : fs::path(services.dataFolder);
    // The id must differ between machines even when the game's draws are seeded.
    std::random_device rd;
    // The first draw is widened to 64 bits before the shift, because shifting a 32-bit value by 32
    // is undefined.
    std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    device_id_ = LoadOrCreateDeviceId(folder, settings, gen,
                                      [this](const std::string& m) { engine_.Log(m); });
  }
  return device_id_;
}

std::string DesktopBridge::getDeviceInfo() {
  const auto& s = PlatformServices::Of(engine_);
  nlohmann::ordered_json j;
  j["deviceId"] = deviceId();
  j["os"] = s.operatingSystem;
  j["model"] = s.deviceModel;
  j["name"] = s.deviceName;
  j["lang"] = s.language;
  j["screenWidth"] = s.screenWidth;
  j["screenHeight"] = s.screenHeight;
  j["platform"] = "desktop";
  return j.dump();
}

void DesktopBridge::copyText(const std::string& text, const std::string& /*label*/) {
  auto& s = PlatformServices::Of(engine_);
  if (!s.setClipboard || !s.setClipboard(text)) engine_.Log("the clipboard is not available");
}

void DesktopBridge::shareAction(const std::string& /*title*/, const std::string& text) {
  copyText(text, text);
  auto& s = PlatformServices::Of(engine_);
  if (s.showToast) s.showToast(engine_.Service<engine::Localization>().Get("ShareCopied"));
}

}  // namespace game
