#include "hooks/changes.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "hooks/inventory.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/base/utf8.h"
#include "policy/hook_files.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::hooks {

namespace {

bool exists_here(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// A free name "<name>.<n>.disabled" for an older disabled copy.
fs::path spare_disabled_name(const fs::path& dir, const std::string& name) {
  auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (int i = 0;; ++i) {
    fs::path p = dir / (name + "." + std::to_string(now) + (i ? "-" + std::to_string(i) : "") + ".disabled");
    if (!exists_here(p)) return p;
  }
}

// Moves `file` to "<name>.disabled"; an existing disabled copy first moves aside.
Result<> keep_as_disabled(const fs::path& dir, const std::string& name, const fs::path& file) {
  std::error_code ec;
  fs::path disabled = dir / (name + ".disabled");
  if (exists_here(disabled)) {
    fs::rename(disabled, spare_disabled_name(dir, name), ec);
    if (ec) return internal_error(ec.message());
  }
  fs::rename(file, disabled, ec);
  if (ec) return internal_error(ec.message());
  return success();
}

Result<> write_hook(const fs::path& file, std::string_view content) {
  if (auto written = write_file_atomic(file, content, 0755); !written)
    return internal_error(std::string(os_reason_of(written.error())));
  std::error_code ec;
  fs::permissions(file, fs::perms(0755), ec);
  if (ec) return internal_error(ec.message());
  return success();
}

// The content for a hook switched on from scratch: its sample, else the stub.
Result<std::string> fresh_content(const fs::path& dir, const std::string& name) {
  fs::path sample = dir / (name + ".sample");
  if (exists_following(sample)) {
    auto text = read_file(sample);
    if (!text) return internal_error("cannot read " + lossy_utf8(sample.native()));
    return *text;
  }
  return std::string(kStubHookScript);
}

// Replaces an existing hook with `content`, keeping a different old content as the disabled copy.
Result<> replace_hook(const fs::path& dir, const std::string& name, std::string_view content) {
  fs::path file = dir / name;
  if (exists_here(file)) {
    auto old = read_file(file);
    if (!old || *old != content) {
      if (auto kept = keep_as_disabled(dir, name, file); !kept) return kept;
    }
  }
  return write_hook(file, content);
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    out.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return out;
}

std::string range(std::size_t before, std::size_t count) {
  // An empty side names the line before it; a single line has no count.
  if (count == 0) return std::to_string(before) + ",0";
  if (count == 1) return std::to_string(before + 1);
  return std::to_string(before + 1) + "," + std::to_string(count);
}

}  // namespace

Result<> apply_hook_state(const ServiceContext& ctx, const fs::path& repo, const KnownHook& row, bool enabled,
                          bool force_refresh) {
  auto dir = policy::hook_directory_for_repo(ctx, repo);
  if (!dir) return dir.error();
  const std::string name = row.name;
  fs::path file = *dir / name;
  std::error_code ec;
  if (!enabled) {
    if (!exists_here(file)) return success();
    return keep_as_disabled(*dir, name, file);
  }
  if (exists_following(file) && !force_refresh) return success();
  fs::path disabled = *dir / (name + ".disabled");
  if (!force_refresh && !exists_here(file) && exists_here(disabled)) {
    // The user's own hook comes back as it was.
    fs::rename(disabled, file, ec);
    if (ec) return internal_error(ec.message());
  } else {
    auto content = fresh_content(*dir, name);
    if (!content) return content.error();
    if (auto written = replace_hook(*dir, name, *content); !written) return written;
  }
  fs::permissions(file, fs::perms(0755), ec);
  if (ec) return internal_error(ec.message());
  return success();
}

Result<gitclient::v1::HookEntry> install_marketplace_sample(const ServiceContext& ctx, const fs::path& repo,
                                                            std::string_view sample_id) {
  const HookSampleRow* sample = nullptr;
  for (const auto& row : HOOK_SAMPLES)
    if (sample_id == row.id) sample = &row;
  if (!sample) return not_found("sample not found");
  auto opened = open_repository(repo);
  if (!opened) return internal_error("Failed to open repo: " + opened.error().message);
  auto dir = policy::hook_directory_for_repo(ctx, repo);
  if (!dir) return dir.error();
  if (auto written = replace_hook(*dir, sample->file_name, sample->content); !written) return written.error();
  return build_hook_entry(*known_hook_named(sample->file_name), *dir, find_pre_commit_config(repo).has_value());
}

std::string unified_diff(std::string_view old_text, std::string_view new_text) {
  std::string out = "--- original\n+++ modified\n";
  std::vector<std::string> a = lines_of(old_text), b = lines_of(new_text);
  dtl::Diff<std::string> diff(a, b);
  diff.compose();
  struct Op {
    int type;  // -1 delete, 0 common, 1 add
    std::string line;
  };
  std::vector<Op> ops;
  for (const auto& [line, info] : diff.getSes().getSequence()) ops.push_back({static_cast<int>(info.type), line});
  // Within a run of changes, deletions come before additions.
  for (std::size_t i = 0; i < ops.size();) {
    if (ops[i].type == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < ops.size() && ops[j].type != 0) ++j;
    std::stable_partition(ops.begin() + static_cast<std::ptrdiff_t>(i), ops.begin() + static_cast<std::ptrdiff_t>(j),
                          [](const Op& o) { return o.type < 0; });
    i = j;
  }
  constexpr std::size_t kContext = 3;
  std::size_t i = 0;
  std::size_t old_before = 0, new_before = 0;  // lines of each side before ops[i]
  while (i < ops.size()) {
    std::size_t first = i;
    while (first < ops.size() && ops[first].type == 0) ++first;
    if (first == ops.size()) break;
    std::size_t start = first >= kContext ? first - kContext : 0;
    start = std::max(start, i);
    // Extend over changes whose gap of common lines is at most twice the context.
    std::size_t last = first;
    std::size_t k = first;
    while (k < ops.size()) {
      if (ops[k].type != 0) {
        last = k;
        ++k;
        continue;
      }
      std::size_t run = k;
      while (run < ops.size() && ops[run].type == 0) ++run;
      if (run == ops.size() || run - k > 2 * kContext) break;
      k = run;
    }
    std::size_t end = std::min(ops.size(), last + 1 + kContext);
    for (std::size_t p = i; p < start; ++p) {
      ++old_before;
      ++new_before;
    }
    std::size_t old_count = 0, new_count = 0;
    std::string body;
    for (std::size_t p = start; p < end; ++p) {
      const Op& op = ops[p];
      if (op.type <= 0) ++old_count;
      if (op.type >= 0) ++new_count;
      body += op.type < 0 ? '-' : op.type > 0 ? '+' : ' ';
      body += op.line;
      if (op.line.empty() || op.line.back() != '\n') body += "\n\\ No newline at end of file\n";
    }
    out += "@@ -" + range(old_before, old_count) + " +" + range(new_before, new_count) + " @@\n" + body;
    old_before += old_count;
    new_before += new_count;
    i = end;
  }
  return out;
}

Result<gitclient::v1::HookDiffResponse> build_hook_diff(const ServiceContext& ctx, const fs::path& repo,
                                                        std::string_view name) {
  auto dir = policy::locate_hook_directory(ctx, repo);
  if (!dir) return dir.error();
  fs::path hook = *dir / std::string(name);
  fs::path sample = *dir / (std::string(name) + ".sample");
  std::error_code ec;
  gitclient::v1::HookDiffResponse r;
  r.set_path(lossy_utf8(hook.native()));
  r.set_sample_path(lossy_utf8(sample.native()));
  r.set_hook_exists(fs::is_regular_file(hook, ec));
  r.set_sample_exists(fs::is_regular_file(sample, ec));
  std::optional<std::string> hook_text, sample_text;
  if (auto t = read_file(hook)) hook_text = lossy_utf8(*t);
  if (auto t = read_file(sample)) sample_text = lossy_utf8(*t);
  r.set_diff(unified_diff(sample_text.value_or(""), hook_text.value_or("")));
  if (hook_text) r.set_hook_preview(truncate_preview(*hook_text));
  if (sample_text) r.set_sample_preview(truncate_preview(*sample_text));
  return r;
}

}  // namespace ostrel::git_core::hooks
