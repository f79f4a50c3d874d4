#include "history/page.h"

#include <array>
#include <charconv>
#include <limits>

#include "base/text.h"
#include "base/libgit2.h"
#include "ostrel/common/text.h"
#include "ostrel/common/utf8.h"

namespace ostrel::git_core::history {
namespace {

constexpr std::array<std::string_view, 12> kAiMarkers = {"claude", "copilot", "cursor", "codex",
                                                         "anthropic", "openai", "gemini", "devin",
                                                         "aider", "chatgpt", "gpt-", "[bot]"};

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t p = s.find(sep);
    parts.push_back(s.substr(0, p));
    if (p == std::string_view::npos) break;
    s.remove_prefix(p + 1);
  }
  return parts;
}

}  // namespace

uint32_t history_page_size(uint32_t limit) {
  if (limit == 0) return 50;
  return limit > 1000 ? 1000 : limit;
}

std::optional<std::vector<std::string>> build_history_log_args(uint32_t page_size, std::string_view page_token,
                                                               std::string_view revision) {
  std::vector<std::string> args{"log", std::string(kHistoryLogFormat), "-n" + std::to_string(page_size)};
  if (page_token.starts_with(kHistorySkipPrefix)) {
    // A continuation: the same listing as without a token, past the entries already shown.
    // Only plain decimal digits count; anything else would otherwise reach git as a revision.
    // git reads the count as an int and would wrap a larger one into "no skip": a repeated page.
    std::string_view digits = page_token.substr(kHistorySkipPrefix.size());
    uint64_t skip = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), skip);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        skip > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return std::nullopt;
    args.push_back("--skip=" + std::to_string(skip));
    page_token = {};
  }
  if (!page_token.empty()) {
    if (page_token.starts_with("ts:")) {
      if (auto since = parse_i64(page_token.substr(3))) args.push_back("--since=@" + std::to_string(*since));
      return args;
    }
    args.push_back("--end-of-options");
    args.emplace_back(page_token);
    return args;
  }
  if (revision.empty()) {
    args.push_back("HEAD");
  } else if (revision == "ALL") {
    args.push_back("--all");
  } else {
    args.push_back("--end-of-options");
    args.emplace_back(revision);
  }
  return args;
}

bool detect_ai_authorship(std::string_view text) {
  std::string lower = ascii_lower(text);
  for (std::string_view marker : kAiMarkers)
    if (lower.find(marker) != std::string::npos) return true;
  return false;
}

bool parse_history_line(std::string_view line, gitclient::v1::HistoryEntry& entry) {
  std::vector<std::string_view> f = split(line, '\0');
  if (f.size() < 5) return false;
  entry.set_commit_id(std::string(f[0]));
  for (std::string_view p : split(f[1], ' '))
    if (!p.empty()) entry.add_parents(std::string(p));
  entry.set_is_merge(entry.parents_size() >= 2);
  std::string author = lossy_utf8(f[2]);
  entry.set_timestamp(parse_i64(f[3]).value_or(0));
  entry.set_summary(lossy_utf8(f[4]));
  std::string email = f.size() >= 6 ? lossy_utf8(f[5]) : std::string();
  std::string trailers = f.size() >= 7 ? lossy_utf8(f[6]) : std::string();

  std::string signature;
  bool found = false;
  for (std::string_view piece : split(trailers, '\x0B')) {
    piece = trim_unicode_white_space(piece);
    if (piece.empty()) continue;
    if (detect_ai_authorship(piece)) {
      signature = std::string(piece);
      found = true;
      break;
    }
  }
  if (!found && (detect_ai_authorship(author) || detect_ai_authorship(email))) {
    signature = author;
    found = true;
  }
  entry.set_is_ai_authored(found);
  entry.set_ai_signature(signature);
  entry.set_author(std::move(author));
  return true;
}

}  // namespace ostrel::git_core::history

#include <spdlog/spdlog.h>

#include <chrono>

#include "history/branch_index.h"
#include "history/caches.h"
#include "base/git_runner.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::history {

Result<> stream_history_entries(ServiceContext& g, git_repository* repo, std::string_view repo_id, uint32_t page_size,
                                std::string_view page_token, std::string_view revision,
                                const std::function<void(gitclient::v1::HistoryEntry&&)>& sink) {
  auto started = std::chrono::steady_clock::now();
  GitRun run;
  auto args = build_history_log_args(page_size, page_token, revision);
  if (!args) return internal_error("Git log failed");
  run.args = std::move(*args);
  run.read_only = true;
  run.check_pins = false;
  const char* workdir = git_repository_workdir(repo);
  run.cwd = workdir ? workdir : git_repository_path(repo);
  std::string joined;
  for (const auto& a : run.args) joined += (joined.empty() ? "" : " ") + a;
  spdlog::info("Running git log with args: {}", joined);
  // One look-up of the index for the whole page: every entry is labelled from the same build.
  auto index = history_caches(g).commit_branches.get(std::string(repo_id));
  const BranchIndex* labels = index && *index ? index->get() : nullptr;
  std::size_t count = 0;
  auto take_line = [&](std::string_view line) {
    gitclient::v1::HistoryEntry entry;
    if (!parse_history_line(line, entry)) return;
    entry.mutable_repo_id()->set_value(std::string(repo_id));
    if (labels) {
      if (auto it = labels->names_by_commit.find(entry.commit_id()); it != labels->names_by_commit.end())
        for (const auto& name : it->second) entry.add_refs(name);
    }
    ++count;
    sink(std::move(entry));
  };
  // Entries leave while git is still walking: the page is sent in the time git takes to print it.
  // Only complete lines are read; the rest waits for the next piece.
  std::string pending;
  run.on_output = [&](std::string_view chunk) {
    pending.append(chunk);
    std::size_t end = pending.rfind('\n');
    if (end == std::string::npos) return;
    for (std::string_view line : split_lines(std::string_view(pending).substr(0, end + 1))) take_line(line);
    pending.erase(0, end + 1);
  };
  GitResult res = run_git(g, run);
  if (!res.started) return internal_error("Failed to spawn git log: " + res.error);
  if (res.exit_code != 0) return internal_error("Git log failed");
  for (std::string_view line : split_lines(pending)) take_line(line);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  spdlog::info("Native 'git log' execution took {}ms, found {} entries", ms.count(), count);
  return success();
}

Result<std::vector<gitclient::v1::HistoryEntry>> collect_history_entries(ServiceContext& g, git_repository* repo,
                                                                          std::string_view repo_id,
                                                                          uint32_t page_size,
                                                                          std::string_view page_token,
                                                                          std::string_view revision) {
  std::vector<gitclient::v1::HistoryEntry> entries;
  entries.reserve(page_size);
  auto st = stream_history_entries(g, repo, repo_id, page_size, page_token, revision,
                                   [&](gitclient::v1::HistoryEntry&& e) { entries.push_back(std::move(e)); });
  if (!st) return st.error();
  return entries;
}

}  // namespace ostrel::git_core::history
