/*
 * Reads device facts from the bridge, the platform services and the engine, and keeps what it
 * finds. AndroidInfo talks to the bridge, and EquipmentInfo builds on it, putting "unknown" in
 * place of empty values. Most EquipmentInfo readers go through Cached, so a value once found stays
 * fixed even if the platform's answer changes later.
 */
#include "game/platform/equipment_info.h"

#include <nlohmann/json.hpp>

#include "game/platform/android_helper.h"
#include "game/platform/platform_services.h"

namespace game {

namespace {

// Caches the first non-empty value; an empty platform value reads as "unknown".
std::string Cached(std::string& cache, const std::string& value) {
  // Only a real value is stored, never "unknown", so a fact that arrives late is still picked up
  // by a later call.
  if (cache.empty() && !value.empty()) cache = value;
  return cache.empty() ? std::string(EquipmentInfo::UNKNOWN) : cache;
}

}  // namespace

std::string AndroidInfo::AndroidId(engine::Engine& engine) {
  if (android_id_.empty()) {
    // deviceId belongs to DesktopBridge and not to the DeviceBridge interface, hence the cast.
    // With another bridge the id stays empty and the next call tries again.
    if (auto* bridge =
            dynamic_cast<DesktopBridge*>(&AndroidHelper::Instance(engine).SDKJavaObject())) {
      android_id_ = bridge->deviceId();
    }
  }
  return android_id_;
}

std::string AndroidInfo::PackageName() {
  if (package_name_.empty()) package_name_ = "com.velotrix.game";
  return package_name_;
}

std::string AndroidInfo::AndroidEquipmentInfo(engine::Engine& engine) {
  // Existing only looks the helper up, so asking for the information does not start the bridge.
  AndroidHelper* helper = AndroidHelper::Existing(engine);
  if (helper == nullptr || !helper->InitFinished) return {};
  DeviceBridge& bridge = helper->SDKJavaObject();
  if (!bridge.requestPerm()) return {};
  return bridge.getDeviceInfo();
}

std::string EquipmentInfo::AndroidId(engine::Engine& engine) {
  return Cached(androidId_, AndroidInfo::Of(engine).AndroidId(engine));
}
std::string EquipmentInfo::DeviceUniqueIdentifier(engine::Engine& engine) {
  return Cached(deviceUniqueIdentifier_, AndroidInfo::Of(engine).AndroidId(engine));
}
std::string EquipmentInfo::DeviceModel(engine::Engine& engine) {
  return Cached(deviceModel_, PlatformServices::Of(engine).deviceModel);
}
std::string EquipmentInfo::DeviceType() {
  return Cached(deviceType_, "Desktop");
}
std::string EquipmentInfo::DeviceName(engine::Engine& engine) {
  return Cached(deviceName_, PlatformServices::Of(engine).deviceName);
}
std::string EquipmentInfo::OperatingSystem(engine::Engine& engine) {
  return Cached(operatingSystem_, PlatformServices::Of(engine).operatingSystem);
}
std::string EquipmentInfo::Version(engine::Engine& engine) {
  return Cached(version_, engine.version());
}
std::string EquipmentInfo::Language(engine::Engine& engine) {
  const std::string& l = PlatformServices::Of(engine).language;
  // Read afresh on each call, so a change of language shows at once.
  return l.empty() ? std::string(UNKNOWN) : l;
}

std::string EquipmentInfo::ScreenSize() const {
  // Uses the two public fields as they stand: 1920 and 1080 give "1920 * 1080", and fields nobody
  // has set give "0 * 0".
  return std::to_string(ScreenWidth) + " * " + std::to_string(ScreenHeight);
}

std::string EquipmentInfo::ToJson(engine::Engine& engine) {
  std::string info = AndroidInfo::Of(engine).AndroidEquipmentInfo(engine);
  if (!info.empty()) return info;
  nlohmann::ordered_json j;
  for (const char* key : {"androidId", "bluetoothAdress", "board", "brand", "country", "imei",
                          "lang", "manufacturer", "model", "phoneType", "product", "screenSize"}) {
    j[key] = UNKNOWN;
  }
  return j.dump();
}

}  // namespace game
