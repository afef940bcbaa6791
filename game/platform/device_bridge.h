// The device bridge: the seven calls the game makes on its native side, and the desktop's
// answer to them.
//
// On the desktop the permission is always granted, the device information is a JSON text
// with a stable random "deviceId" and facts about the system and the screen, sharing copies
// the text and shows a note, and there is no display cut-out.
//
// The device id is what ties a guest's progress on the server to this machine, so it is kept
// in a file of its own (device.json in the data folder), written atomically (a temporary file
// renamed over the old one), and never in the shared settings file whose damage would lose
// it. A copy also sits in the stored settings: if the device file is damaged or deleted the
// copy restores it; only when both are gone is a new id drawn.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace engine {
class Engine;
class Settings;
}  // namespace engine

namespace game {

class DeviceBridge {
 public:
  virtual ~DeviceBridge() = default;
  virtual void setContext(void* context) = 0;
  virtual bool requestPerm() = 0;
  virtual std::string getDeviceInfo() = 0;
  virtual void copyText(const std::string& text, const std::string& label) = 0;
  virtual void shareAction(const std::string& title, const std::string& text) = 0;
  virtual void setNotchInScreenResult() = 0;
  virtual int getNotchInScreenResult() = 0;
};

// The stable device id of this machine, by the rules above. `settings` may be null.
// `random` draws a new id when needed. Problems are reported through `log`.
std::string LoadOrCreateDeviceId(const std::filesystem::path& folder, engine::Settings* settings,
                                 std::mt19937_64& random,
                                 const std::function<void(const std::string&)>& log);

// A random version-4 GUID text (36 characters).
std::string RandomGuid(std::mt19937_64& random);

class DesktopBridge : public DeviceBridge {
 public:
  explicit DesktopBridge(engine::Engine& engine) : engine_(engine) {}

  void setContext(void* context) override { context_ = context; }
  bool requestPerm() override { return permission; }
  std::string getDeviceInfo() override;
  void copyText(const std::string& text, const std::string& label) override;
  void shareAction(const std::string& title, const std::string& text) override;
  void setNotchInScreenResult() override {}
  int getNotchInScreenResult() override { return 0; }

  // Whether requestPerm grants (tests refuse it to see the loading wait).
  bool permission = true;
  // The device id, drawn or read on the first getDeviceInfo.
  const std::string& deviceId();

 private:
  engine::Engine& engine_;
  void* context_ = nullptr;
  std::string device_id_;
};

}  // namespace game
