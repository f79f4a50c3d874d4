/*
 * Turns maintenance flags into task names and runs git once per task, saving the status file
 * before each one so that a reader sees the current step. One status object is loaded at the start
 * and rewritten throughout the run. run_maintenance_tasks takes no lock itself; RunTurns hands out
 * one per repository id.
 */
#include "maintenance/run.h"

#include "base/git_runner.h"
#include "maintenance/status_file.h"

namespace ostrel::git_core::maintenance {

std::vector<std::string> maintenance_tasks(const MaintenanceFlags& flags) {
  std::vector<std::string> tasks;
  if (flags.gc) tasks.emplace_back("gc");
  if (flags.repack) tasks.emplace_back("pack-refs");
  if (flags.commit_graph) tasks.emplace_back("commit-graph");
  if (flags.bloom_filters) tasks.emplace_back("prefetch");
  if (tasks.empty()) tasks.emplace_back("gc");
  return tasks;
}

Result<> run_maintenance_tasks(const ServiceContext& ctx, std::string_view id, const std::filesystem::path& workdir,
                               const MaintenanceFlags& flags) {
  const auto tasks = maintenance_tasks(flags);
  MaintenanceStatusFile status = load_maintenance_status(ctx, id);
  // Clears the previous failure on disk before the first task starts. last_run_at and last_tasks
  // keep their old values until every task has succeeded.
  status.last_error.reset();
  save_maintenance_status(ctx, id, status);
  for (size_t i = 0; i < tasks.size(); ++i) {
    // At most four tasks, so the positions fit the file's u32.
    status.in_progress = MaintenanceProgressEntry{tasks[i], static_cast<uint32_t>(i),
                                                  static_cast<uint32_t>(tasks.size()), unix_seconds_now()};
    save_maintenance_status(ctx, id, status);
    if (auto r = run_git_command(ctx, workdir, {"maintenance", "run", "--task=" + tasks[i]}); !r) {
      status.last_error = "Task " + tasks[i] + " failed: " + r.error().message;
      status.in_progress.reset();
      save_maintenance_status(ctx, id, status);
      return r;
    }
  }
  status.in_progress.reset();
  status.last_run_at = unix_seconds_now();
  status.last_tasks = tasks;
  save_maintenance_status(ctx, id, status);
  return success();
}

std::unique_lock<std::mutex> RunTurns::take(const std::string& id) {
  std::mutex* turn = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // mu_ guards only the lookup. The wait for the id's own mutex comes after mu_ is released, so
    // a long run for one id does not hold up the others.
    auto& slot = turns_[id];
    if (!slot) slot = std::make_unique<std::mutex>();
    turn = slot.get();
  }
  return std::unique_lock<std::mutex>(*turn);
}

}  // namespace ostrel::git_core::maintenance
