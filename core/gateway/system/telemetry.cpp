#include "system/telemetry.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "startup/loggers.h"
#include "startup/os_error_text.h"

namespace ostrel::gateway::system {

Result<TelemetryState> parse_telemetry(const std::string& text) {
  int enabled_keys = 0;
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text, [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& value) {
      if (event == nlohmann::json::parse_event_t::key && depth == 1 && value == "enabled") ++enabled_keys;
      return true;
    });
  } catch (const nlohmann::json::exception& e) { return invalid_argument(e.what()); }
  if (!doc.is_object()) return invalid_argument("invalid type: expected struct TelemetryState");
  if (enabled_keys > 1) return invalid_argument("duplicate field `enabled`");
  auto it = doc.find("enabled");
  if (it == doc.end()) return invalid_argument("missing field `enabled`");
  if (!it->is_boolean()) return invalid_argument("invalid type for `enabled`: expected a boolean");
  return TelemetryState{it->get<bool>()};
}

std::string render_telemetry(const TelemetryState& state) {
  return std::string("{\n  \"enabled\": ") + (state.enabled ? "true" : "false") + "\n}";
}

TelemetryStore TelemetryStore::load(std::filesystem::path path) {
  TelemetryStore store;
  store.path_ = std::move(path);
  store.shared_ = std::make_shared<Shared>();
  auto log = startup::logger(startup::kLogTelemetry);
  std::string text;
  int err = ostrel::read_whole_file(store.path_, text);
  if (err == ENOENT) return store;
  if (err != 0) {
    log->warn("Failed to read telemetry file; using defaults error={} file={}", startup::os_error_text(err),
              store.path_.string());
    return store;
  }
  Result<TelemetryState> parsed = parse_telemetry(text);
  if (!parsed.ok()) {
    log->warn("Failed to parse telemetry file; using defaults error={} file={}", parsed.error().message,
              store.path_.string());
    return store;
  }
  store.shared_->state = *parsed;
  return store;
}

bool TelemetryStore::enabled() const {
  std::lock_guard lock(shared_->mu);
  return shared_->state.enabled;
}

Result<> TelemetryStore::set_enabled(bool enabled) {
  std::unique_lock write_lock(shared_->write_mu);
  TelemetryState copy;
  bool previous;
  {
    std::lock_guard lock(shared_->mu);
    previous = shared_->state.enabled;
    shared_->state.enabled = enabled;
    copy = shared_->state;
  }
  auto log = startup::logger(startup::kLogTelemetry);
  if (previous != enabled) log->info("Telemetry preference updated enabled={}", enabled);
  else log->info("Telemetry preference unchanged enabled={}", enabled);
  return persist(copy);
}

Result<> TelemetryStore::persist(const TelemetryState& state) {
  if (path_.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) return internal_error("creating telemetry directory " + path_.parent_path().string());
  }
  try {
    write_file_atomic(path_, render_telemetry(state), 0644);
  } catch (const std::exception&) { return internal_error("writing telemetry file " + path_.string()); }
  return success();
}

}  // namespace ostrel::gateway::system
