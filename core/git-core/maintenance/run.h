// Maintenance runs: the request's flags become `git maintenance run --task=<name>` commands, run
// one after the other, with every step recorded in the status file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::maintenance {

struct MaintenanceFlags {
  bool gc = false;
  bool repack = false;
  bool commit_graph = false;
  bool bloom_filters = false;
};

// In fixed order: "gc", "pack-refs" (repack), "commit-graph", "prefetch" (bloom_filters). The
// desktop application knows the tasks by these names. No flag: "gc" alone.
std::vector<std::string> maintenance_tasks(const MaintenanceFlags& flags);

// Runs the tasks in `workdir`, recording progress under `id`. The first failing task ends the run
// with its error (the status file keeps "Task <name> failed: <error>").
Result<> run_maintenance_tasks(const ServiceContext& ctx, std::string_view id, const std::filesystem::path& workdir,
                               const MaintenanceFlags& flags);

// One turn per repository id at a time, so two runs never interleave their writes of one status
// file. Entries live as long as the table.
class RunTurns {
 public:
  std::unique_lock<std::mutex> take(const std::string& id);

 private:
  std::mutex mu_;
  std::map<std::string, std::unique_ptr<std::mutex>> turns_;
};

}  // namespace ostrel::git_core::maintenance
