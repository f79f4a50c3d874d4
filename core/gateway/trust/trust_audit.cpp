#include "trust/trust_audit.h"

#include <algorithm>
#include <chrono>

#include "ostrel/common/atomic_file.h"
#include "startup/loggers.h"

namespace ostrel::gateway::trust {

void TrustAudit::record(const std::string& event, const nlohmann::json& details) const {
  auto log = startup::logger(startup::kLogTrust);
  auto now = std::chrono::system_clock::now().time_since_epoch();
  long long secs = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count());
  nlohmann::ordered_json line;
  line["timestamp_unix"] = secs;
  line["event"] = event;
  line["details"] = details;  // std::map-backed: keys come out sorted
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    log->warn("Failed to create audit directory error={}", ec.message());
    return;
  }
  // The audit never stops the change it records; a lost line is logged instead.
  if (auto appended = append_line(file, line.dump()); !appended)
    log->warn("Failed to append trust audit entry path={} error={}", file.string(), appended.error().message);
}

}  // namespace ostrel::gateway::trust
