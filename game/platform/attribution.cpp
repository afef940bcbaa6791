/*
 * Logs the start of attribution and, if a receiver is wanted and a text is configured, waits for
 * the player record before passing that text to the success notice. The notice keeps the text in
 * the RequestCenter and sends it to the server. Failures are only logged.
 */
#include "game/platform/attribution.h"

#include <functional>

#include "game/core/user_data.h"
#include "game/net/request_center.h"

namespace game {

void AttributionReceiver::Start() {
  engine().Log(std::string("attribution: started for ") + appID + (isDebug ? " (debug)" : "") +
               (getConversionData ? ", receiving the attribution" : ", without a receiver"));
  if (!getConversionData) return;
  const std::string text = AttributionSettings::Of(engine()).desktopText;
  if (!text.empty()) StartCoroutine(ReportWhenPlayerKnown(text));
}

// Takes the text by value, because Start's local string is gone by the time the wait ends.
engine::Routine AttributionReceiver::ReportWhenPlayerKnown(std::string text) {
  engine::Engine* e = &engine();
  const std::function<bool()> known = [e] { return UserData::Of(*e).UserInfo().has_value(); };
  co_await engine::until(known);
  onConversionDataSuccess(text);
}

void AttributionReceiver::onConversionDataSuccess(const std::string& conversionData) {
  RequestCenter& center = RequestCenter::Of(engine());
  // Stored even when empty, so an empty notice replaces an older text yet sends nothing.
  center.conversionData = conversionData;
  if (conversionData.empty()) return;
  engine().Log("attribution: received " + conversionData);
  center.SendAppsFlyerInfoEventToServer(conversionData);
}

void AttributionReceiver::onConversionDataFail(const std::string& error) {
  engine().Log("attribution: failed: " + error);
}

void AttributionReceiver::onAppOpenAttribution(const std::string&) {}

void AttributionReceiver::onAppOpenAttributionFailure(const std::string&) {}

}  // namespace game
