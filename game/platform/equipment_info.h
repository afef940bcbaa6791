// Small readers of the device's properties, cached per running game (in the engine's
// registry): `AndroidInfo` for the platform's id and package name and the bridge's device
// information, `EquipmentInfo` for the device facts with "unknown" for what the platform does
// not tell.
#pragma once

#include <string>

#include "engine/engine.h"

namespace game {

class AndroidInfo {
 public:
  static constexpr const char* UNKNOWN = "unknown";
  static AndroidInfo& Of(engine::Engine& engine) { return engine.Service<AndroidInfo>(); }

  // The platform's id (on the desktop: the bridge's device id) and the package name.
  std::string AndroidId(engine::Engine& engine);
  std::string PackageName();
  // The bridge's device information once the bridge has started and the permission is
  // granted; "" otherwise.
  std::string AndroidEquipmentInfo(engine::Engine& engine);

 private:
  std::string android_id_;
  std::string package_name_;
};

class EquipmentInfo {
 public:
  static constexpr const char* UNKNOWN = "unknown";
  static EquipmentInfo& Of(engine::Engine& engine) { return engine.Service<EquipmentInfo>(); }

  std::string AndroidId(engine::Engine& engine);
  std::string DeviceUniqueIdentifier(engine::Engine& engine);
  std::string DeviceModel(engine::Engine& engine);
  std::string DeviceType();
  std::string DeviceName(engine::Engine& engine);
  std::string OperatingSystem(engine::Engine& engine);
  std::string Version(engine::Engine& engine);
  std::string Language(engine::Engine& engine);
  std::string BluetoothAdress() const { return UNKNOWN; }
  std::string Mainboard() const { return UNKNOWN; }
  std::string Brand() const { return UNKNOWN; }
  std::string Country() const { return UNKNOWN; }
  std::string Manufacturer() const { return UNKNOWN; }
  std::string ScreenSize() const;
  // The bridge's device information when there is one, else an object of twelve members,
  // all "unknown".
  std::string ToJson(engine::Engine& engine);

  int ScreenWidth = 0;
  int ScreenHeight = 0;

 private:
  std::string androidId_, deviceUniqueIdentifier_, deviceModel_, deviceType_, deviceName_,
      operatingSystem_, version_;
};

}  // namespace game
