// Cloning a repository into a folder with git through the runner (trust settings, pins, credential
// helper; no pin probe for a source on this machine), then the partial-clone and sparse steps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::clone {

// The steps after a clone that belong to the partial-clone and sparse areas (a seam, so tests can
// watch them).
class CloneFollowUps {
 public:
  virtual ~CloneFollowUps() = default;
  virtual Result<> configure_partial_clone(const std::filesystem::path& repo, const std::string& remote,
                                           const std::string& filter, bool fetch_now) const = 0;
  virtual Result<> apply_sparse_profile(const std::filesystem::path& repo, const std::vector<std::string>& patterns,
                                        bool cone) const = 0;
};

// The real steps: partial::configure_partial_clone and sparse::apply_sparse_profile.
class GitCloneFollowUps final : public CloneFollowUps {
 public:
  explicit GitCloneFollowUps(const ServiceContext& ctx) : ctx_(ctx) {}
  Result<> configure_partial_clone(const std::filesystem::path& repo, const std::string& remote,
                                   const std::string& filter, bool fetch_now) const override;
  Result<> apply_sparse_profile(const std::filesystem::path& repo, const std::vector<std::string>& patterns,
                                bool cone) const override;

 private:
  const ServiceContext& ctx_;
};

// The request taken apart: the filter trimmed, blank patterns dropped, cone and sparse derived,
// and the destination made absolute.
struct ClonePlan {
  std::string url;
  std::filesystem::path path;
  std::string filter;
  std::vector<std::string> patterns;
  bool cone = true;
  bool sparse = false;
  uint32_t depth = 0;
  bool recurse_submodules = false;
};

// INVALID_ARGUMENT "URL is required" / "Path is required"; else the plan.
Result<ClonePlan> plan_clone(const gitclient::v1::CloneRequest& req);

std::vector<std::string> build_clone_command_args(const ClonePlan& plan);

// The source when the url names a local repository: a "file://" url, an absolute path, or a path
// relative to `base` (the destination's parent, where git resolves it).
std::optional<std::string> resolve_local_clone_source(const std::string& url,
                                                      const std::optional<std::filesystem::path>& base);

// What a clone that finished left to say.
struct CloneOutcome {
  // Why a submodule could not be cloned, when the repository itself was cloned and checked out
  // and only its submodules failed; empty otherwise.
  std::string submodule_failure;
};

// Runs the clone; errors are "Git clone failed: <why>". `cancelled` is asked while git runs: true
// (the call was cancelled or ran out of time) ends git's children at once.
Result<CloneOutcome> run_clone(const ServiceContext& ctx, const CloneFollowUps& follow_ups, const ClonePlan& plan,
                               const std::function<bool()>& cancelled = nullptr);

// Why git failed, from its standard error as a terminal shows it: each line at its last progress
// state, and only git's "fatal:" and "error:" lines when it wrote any, so the cause is never cut
// away behind progress counters. Bounded like every git error text.
std::string git_failure_cause(std::string_view standard_error);

}  // namespace ostrel::git_core::clone
