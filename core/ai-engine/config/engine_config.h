// The provider settings of "ai_config.json": the records, where the file lives (the shared run
// directory), and whole-file loading and saving. The file never holds a secret.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "ostrel/common/error.h"

namespace ostrel::ai_engine::config {

struct ProviderConfigInner {
  std::string model;
  float temperature = 0.0f;
  std::string endpoint;
  std::string prompt_template;
  std::string auth_mode;
  std::string auth_account_label;
};

struct EngineConfig {
  std::string default_provider;
  std::map<std::string, ProviderConfigInner> providers;
};

inline constexpr char kConfigFileName[] = "ai_config.json";

// "ai_config.json" in the run directory (created when missing).
Result<std::filesystem::path> config_path();

// The pretty JSON form of the file.
Result<std::string> serialize(const EngineConfig& config);
// Reads the file format strictly; the error text says what is wrong.
Result<EngineConfig> parse(std::string_view text);

// The configuration stored at `path`. A missing file gives the defaults; a file that does not
// parse is renamed aside (to "ai_config.json.unreadable-<time>") with a warning, so the next save
// does not destroy what the user had.
EngineConfig load(const std::filesystem::path& path);

// Writes the whole configuration atomically, mode 0600.
Result<> save(const std::filesystem::path& path, const EngineConfig& config);

}  // namespace ostrel::ai_engine::config
