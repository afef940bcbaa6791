/*
 * Resolves paths to shared, immutable resources held in three maps: exact registrations, results
 * already made by generators, and the generators themselves. The typed Load calls go through
 * LoadAs, which asks Find and then checks the kind; failures end in Miss, which logs a path once.
 * Registering clears the remembered misses it might cure, so a path that fails again later is
 * logged again.
 */
#include "engine/resources.h"

#include <algorithm>
#include <iostream>

namespace engine {

namespace {

// The case numbers follow the order of the alternatives in the Resource variant (Sprite, Model,
// Sound), so a change there must be mirrored here.
const char* KindName(const Resource& r) {
  switch (r.index()) {
    case 0:
      return "a sprite";
    case 1:
      return "a model";
    default:
      return "a sound";
  }
}

}  // namespace

Resources::Resources(Log log) : log_(std::move(log)) {}

bool Resources::Register(std::string path, Resource resource) {
  if (path.empty()) {
    Miss(path, "a resource needs a path");
    return false;
  }
  reported_.erase(path);
  // Replacing swaps only the map's pointer: holders of the previous resource keep it alive and
  // unchanged.
  registered_.insert_or_assign(std::move(path),
                               std::make_shared<const Resource>(std::move(resource)));
  return true;
}

bool Resources::RegisterGenerator(std::string prefix, Generator generator, Names names) {
  if (prefix.empty() || !generator) {
    Miss(prefix, "a generator needs a prefix and a function");
    return false;
  }
  // Cached results under the prefix go whichever generator made them, because the winner may
  // change: a new "Cars/Big/" must take over "Cars/Big/7" made earlier by "Cars/".
  for (auto it = generated_.begin(); it != generated_.end();) {
    it = it->first.starts_with(prefix) ? generated_.erase(it) : std::next(it);
  }
  std::erase_if(reported_, [&](const std::string& p) { return p.starts_with(prefix); });
  // `prefix` is moved from here, so this has to follow the clean-up above that reads it.
  generators_.insert_or_assign(std::move(prefix),
                               GeneratorEntry{std::move(generator), std::move(names)});
  return true;
}

// Removes only the exact registration; a generator covering the path can answer for it afterwards.
void Resources::Unregister(std::string_view path) {
  if (auto it = registered_.find(path); it != registered_.end()) registered_.erase(it);
}

std::shared_ptr<const Resource> Resources::Find(std::string_view path) {
  if (auto it = registered_.find(path); it != registered_.end()) return it->second;
  if (auto it = generated_.find(path); it != generated_.end()) return it->second;

  // The longest matching prefix wins: for "Cars/Big/7", "Cars/Big/" (9 characters) beats "Cars/"
  // (5) and its generator receives "7".
  const GeneratorEntry* best = nullptr;
  std::size_t best_len = 0;
  for (const auto& [prefix, entry] : generators_) {
    if (path.starts_with(prefix) && prefix.size() >= best_len) {
      best = &entry;
      best_len = prefix.size();
    }
  }
  if (best == nullptr) return nullptr;
  std::optional<Resource> made = best->make(path.substr(best_len));
  // A refusal is final for this call, with no fallback to a shorter prefix, and is not cached: the
  // next Find asks the generator again.
  if (!made) return nullptr;
  auto shared = std::make_shared<const Resource>(std::move(*made));
  generated_.emplace(std::string(path), shared);
  return shared;
}

void Resources::Miss(std::string_view path, const std::string& why) {
  // The key is the path without the reason, so once "no sprite" was logged for a path, a
  // wrong-kind miss there stays silent until a registration clears it.
  if (!reported_.emplace(path).second) return;
  std::string message = "resources: ";
  message += why;
  if (log_) {
    log_(message);
  } else {
    std::cerr << message << '\n';
  }
}

template <class T>
std::shared_ptr<const T> Resources::LoadAs(std::string_view path, const char* kind) {
  std::shared_ptr<const Resource> found = Find(path);
  if (!found) {
    std::string why = "no ";
    why.append(kind).append(" at \"").append(path).append("\"");
    Miss(path, why);
    return nullptr;
  }
  if (const T* value = std::get_if<T>(found.get())) {
    // Shares ownership with the stored variant.
    return std::shared_ptr<const T>(found, value);
  }
  std::string why = "\"";
  why.append(path).append("\" is ").append(KindName(*found)).append(", not a ").append(kind);
  Miss(path, why);
  return nullptr;
}

std::shared_ptr<const Sprite> Resources::LoadSprite(std::string_view path) {
  return LoadAs<Sprite>(path, "sprite");
}

std::shared_ptr<const Model> Resources::LoadModel(std::string_view path) {
  return LoadAs<Model>(path, "model");
}

std::shared_ptr<const Sound> Resources::LoadSound(std::string_view path) {
  return LoadAs<Sound>(path, "sound");
}

std::vector<std::string> Resources::List(std::string_view prefix) const {
  std::set<std::string> out;
  for (const auto& [path, r] : registered_) {
    if (path.starts_with(prefix)) out.insert(path);
  }
  for (const auto& [path, r] : generated_) {
    if (path.starts_with(prefix)) out.insert(path);
  }
  // Every generator is asked, since the filter may reach past its prefix: "CarTextures/1" must
  // still find "CarTextures/" + "12". The set removes paths that were also registered or already
  // made.
  for (const auto& [gen_prefix, entry] : generators_) {
    if (!entry.names) continue;
    for (const std::string& rest : entry.names()) {
      std::string path = gen_prefix + rest;
      if (path.starts_with(prefix)) out.insert(std::move(path));
    }
  }
  return {out.begin(), out.end()};
}

}  // namespace engine
