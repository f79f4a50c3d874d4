// The user's telemetry choice: one boolean kept in memory and in "telemetry.json".
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ostrel::gateway {

struct TelemetryState {
  bool enabled = false;
};

// The record from the file's text, or the reader's error message.
struct ParsedTelemetry {
  std::optional<TelemetryState> state;
  std::string error;
};
ParsedTelemetry parse_telemetry(const std::string& text);

// "{\n  \"enabled\": true\n}" without a final line break.
std::string render_telemetry(const TelemetryState& state);

// Copies share the preference and the path.
class TelemetryStore {
 public:
  // Reads the file once; a missing, unreadable or invalid file gives the default (off).
  static TelemetryStore load(std::filesystem::path path);

  bool enabled() const;
  // Changes the preference, logs, and writes the file whole. On failure the in-memory change
  // stands and the returned text names the step that failed.
  std::optional<std::string> set_enabled(bool enabled);

  const std::filesystem::path& path() const { return path_; }

 private:
  struct Shared {
    mutable std::mutex mu;
    TelemetryState state;
    std::mutex write_mu;  // keeps overlapping writes in call order
  };
  std::optional<std::string> persist(const TelemetryState& state);

  std::filesystem::path path_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace ostrel::gateway
