/*
 * Loads, changes and saves the telemetry choice as a small JSON record. load() reads the text and
 * parses it strictly, and falls back to the default when either step fails. set_enabled() changes
 * the shared state first and then renders and writes a copy of it, with one mutex for the value
 * and another for the order of writes.
 */
#include "system/telemetry.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "startup/loggers.h"
#include "startup/os_error_text.h"

namespace ostrel::gateway::system {

namespace {

// The record as a value; only `enabled` given twice refuses it, other keys keep their last value.
class TelemetryReader : public json::DocumentBuilder {
 public:
  using Base = json::DocumentBuilder;

  std::string key(std::string name) override {
    // Only keys at depth 1 count, so an `enabled` inside a nested object is no duplicate. The
    // post-increment yields 0 for the first key and 1 for the second, which gives the error.
    if (depth() == 1 && name == "enabled" && enabled_seen_++) return "duplicate field `enabled`";
    return Base::key(std::move(name));
  }

 private:
  int enabled_seen_ = 0;
};

}  // namespace

Result<TelemetryState> parse_telemetry(const std::string& text) {
  TelemetryReader reader;
  if (auto read = json::read_limited(text, reader); !read) return std::move(read).error();
  const nlohmann::json& doc = reader.root;
  // Tested before the lookup, since find() on an array or a number would just report the field as
  // missing.
  if (!doc.is_object()) return invalid_argument("invalid type: expected struct TelemetryState");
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
  // No file yet is an ordinary state, so it gives the default without a warning.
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
  // Held until persist() returns, so the last value set is also the last one written. The inner
  // lock covers only the swap, so enabled() does not wait for the disk.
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
  // A bare file name has no directory to create.
  if (path_.has_parent_path()) {
    std::error_code ec;
    // With the error_code form a directory that already exists is no error, and a refusal by the
    // system comes back as a value instead of an exception.
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) return internal_error("creating telemetry directory " + path_.parent_path().string());
  }
  if (!write_file_atomic(path_, render_telemetry(state), 0644))
    return internal_error("writing telemetry file " + path_.string());
  return success();
}

}  // namespace ostrel::gateway::system
