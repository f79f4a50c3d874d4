// The trust audit log ("audit/trust.jsonl" in the run directory): one JSON object per line for
// every refused certificate pin, appended whole.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace ostrel::gateway::trust {

struct TrustAudit {
  std::filesystem::path file;
  // Appends {"timestamp_unix", "event", "details"}; `details` keys are written in alphabetical
  // order. A log that cannot be written is reported in the log only: the refusal stands.
  void record(const std::string& event, const nlohmann::json& details) const;
};

}  // namespace ostrel::gateway::trust
