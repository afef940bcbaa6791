/*
 * Keeps two tables, exact request paths to routes and GET paths to pages, and turns loosely typed
 * request members into checked values for the handlers. Registration and lookup take no lock, so
 * routes and pages must be in place before other threads look them up. The readers are layered:
 * the required forms call the optional ones and turn an absent value into BadInput, so type and
 * range checks live in one place.
 */
#include "server/core/router.h"

#include <algorithm>
#include <cctype>

namespace server::core {

namespace jf = protocol::json_fields;

void Router::Add(std::string_view path, Handler handler, RouteOptions options) {
  Route route{std::string(path), std::move(handler), options};
  routes_.insert_or_assign(std::string(path), std::move(route));
}

void Router::AddPrepared(std::string_view path, Preparer prepare, RouteOptions options) {
  // The handler alone does both steps, for callers that run a route's handler directly.
  Handler both = [prepare](Context& ctx) { return prepare(ctx)(ctx); };
  // The lambda above captured its own copy of the preparer, so moving the parameter into the route
  // leaves the combined handler intact.
  Route route{std::string(path), std::move(both), options, std::move(prepare)};
  routes_.insert_or_assign(std::string(path), std::move(route));
}

const Route* Router::Find(std::string_view path) const {
  // The map's transparent comparison lets the view be looked up without building a string. The
  // pointer returned leads into the map, so registering the same path again changes the route it
  // shows.
  auto it = routes_.find(path);
  return it == routes_.end() ? nullptr : &it->second;
}

void Router::AddPage(std::string path, PageHandler handler) {
  pages_.insert_or_assign(std::move(path), std::move(handler));
}

const PageHandler* Router::FindPage(std::string_view path) const {
  auto it = pages_.find(path);
  return it == pages_.end() ? nullptr : &it->second;
}

bool IsGuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // May be negative for bytes above 127, which isxdigit must not be given; hence the cast below.
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

std::string Context::PictureUrl(std::string_view file) const {
  if (file.starts_with("http://") || file.starts_with("https://")) return std::string(file);
  std::string base = settings.public_base_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string prefix = settings.pictures_path;
  // Slashes are evened out on both sides of each joint: "pictures/" becomes "/pictures", and
  // "/wheel/1.png" joins it as "/pictures/wheel/1.png".
  if (prefix.empty() || prefix.front() != '/') prefix.insert(prefix.begin(), '/');
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  while (!file.empty() && file.front() == '/') file.remove_prefix(1);
  return base + prefix + "/" + std::string(file);
}

namespace {

// A null member counts as absent, so the optional readers return nothing for it and the required
// ones report it missing.
const nlohmann::json* Member(const nlohmann::json& request, std::string_view name) {
  const nlohmann::json* v = jf::FindMember(request, name);
  if (v && v->is_null()) return nullptr;
  return v;
}

std::string Name(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

}  // namespace

std::optional<std::int64_t> Context::OptInt(std::string_view name, std::int64_t min,
                                            std::int64_t max) const {
  const nlohmann::json* v = Member(request, name);
  if (!v) return std::nullopt;
  std::int64_t out = 0;
  if (v->is_boolean() || !jf::ToInt64(*v, out)) throw BadInput(Name(name) + " is not an integer");
  // Both bounds are inclusive.
  if (out < min || out > max) {
    throw BadInput(Name(name) + " is out of range (" + std::to_string(min) + " to " +
                   std::to_string(max) + ")");
  }
  return out;
}

std::int64_t Context::Int(std::string_view name, std::int64_t min, std::int64_t max) const {
  auto v = OptInt(name, min, max);
  if (!v) throw BadInput(Name(name) + " is missing");
  return *v;
}

bool Context::Bool(std::string_view name) const {
  const nlohmann::json* v = Member(request, name);
  if (!v) throw BadInput(Name(name) + " is missing");
  if (v->is_boolean()) return v->get<bool>();
  // The game writes bools as true/false; 0 and 1 are accepted as the same.
  if (v->is_number_integer()) {
    const auto n = v->get<std::int64_t>();
    // Other integers, such as 2, fall through to the refusal, as does 1.0, which the JSON library
    // holds as a float.
    if (n == 0 || n == 1) return n == 1;
  }
  throw BadInput(Name(name) + " is not true or false");
}

std::optional<std::string> Context::OptString(std::string_view name) const {
  const nlohmann::json* v = Member(request, name);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw BadInput(Name(name) + " is not a text");
  return v->get<std::string>();
}

std::string Context::String(std::string_view name) const {
  auto v = OptString(name);
  // Only absence is refused: an empty string is a value and is returned.
  if (!v) throw BadInput(Name(name) + " is missing");
  return *v;
}

std::string Context::Decimal(std::string_view name) const {
  std::string text = String(name);
  // An empty string passes String but fails here, as at least one digit is needed.
  if (!IsDecimalText(text)) {
    throw BadInput(Name(name) + " is not a decimal number of at most " +
                   std::to_string(protocol::kMaxDecimalDigits) + " digits");
  }
  return text;
}

}  // namespace server::core
