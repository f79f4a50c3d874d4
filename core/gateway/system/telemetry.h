// The user's telemetry choice: one boolean kept in memory and in "telemetry.json".
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ostrel/common/error.h"

namespace ostrel::gateway::system {

struct TelemetryState {
  bool enabled = false;
};

// The record from the file's text, or INVALID_ARGUMENT with the reader's error message.
Result<TelemetryState> parse_telemetry(const std::string& text);

// "{\n  \"enabled\": true\n}" without a final line break.
std::string render_telemetry(const TelemetryState& state);

// Copies share the preference and the path.
class TelemetryStore {
 public:
  // Reads the file once; a missing, unreadable or invalid file gives the default (off).
  static TelemetryStore load(std::filesystem::path path);

  bool enabled() const;
  // Changes the preference, logs, and writes the file whole. On failure the in-memory change
  // stands and the error (INTERNAL) names the step that failed.
  Result<> set_enabled(bool enabled);

  const std::filesystem::path& path() const { return path_; }

 private:
  struct Shared {
    mutable std::mutex mu;
    TelemetryState state;
    std::mutex write_mu;  // keeps overlapping writes in call order
  };
  Result<> persist(const TelemetryState& state);

  std::filesystem::path path_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace ostrel::gateway::system
