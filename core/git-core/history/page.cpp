#include "history/page.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "base/text.h"
#include "history/branch_index.h"
#include "history/caches.h"
#include "history/listing_index.h"
#include "history/walks.h"
#include "ostrel/base/utf8.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::history {
namespace {

constexpr std::array<std::string_view, 12> kAiMarkers = {"claude",    "copilot", "cursor", "codex",
                                                         "anthropic", "openai",  "gemini", "devin",
                                                         "aider",     "chatgpt", "gpt-",   "[bot]"};
// The bytes a marker begins with.
constexpr std::array<bool, 256> kMarkerStarts = [] {
  std::array<bool, 256> starts{};
  for (std::string_view marker : kAiMarkers) starts[static_cast<unsigned char>(marker.front())] = true;
  return starts;
}();

}  // namespace

uint32_t history_page_size(uint32_t limit) {
  if (limit == 0) return 50;
  return limit > 1000 ? 1000 : limit;
}

std::optional<std::vector<std::string>> build_history_log_args(std::optional<uint32_t> page_size,
                                                               std::string_view page_token, std::string_view revision) {
  // Every child before its parents, also where clocks tie or run behind, as the graph needs
  // them; otherwise newest first.
  std::vector<std::string> args{"log", std::string(kHistoryLogFormat), std::string(kHistoryOrder)};
  if (page_size) args.push_back("-n" + std::to_string(*page_size));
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
      // git reads "@<seconds>" exactly only in its object-header form, with a zone after it; bare,
      // a number under nine digits is an approximate date ("@0" is now). Commit times are never
      // before 1970, so an earlier limit is no limit.
      if (auto since = parse_i64(page_token.substr(3)))
        args.push_back("--since=@" + std::to_string(std::max<int64_t>(*since, 0)) + " +0000");
      return args;
    }
    args.push_back("--end-of-options");
    args.emplace_back(page_token);
    return args;
  }
  if (revision.empty()) {
    args.push_back("HEAD");
  } else if (revision == "ALL") {
    // Every reference but the internals: restore points would show rewritten commits as a
    // nameless second line, and a stash as three commits of its own.
    for (std::string_view hidden : kHiddenFromAllRefs) args.push_back("--exclude=" + std::string(hidden));
    args.push_back("--all");
  } else {
    args.push_back("--end-of-options");
    args.emplace_back(revision);
  }
  return args;
}

void write_walk_token(const WalkToken& token, std::string& out) {
  char position[24];
  const auto written = std::to_chars(position, position + sizeof position, token.position);
  const std::string_view count(position, static_cast<std::size_t>(written.ptr - position));
  out.clear();
  out.reserve(kHistoryWalkPrefix.size() + count.size() + token.last_commit.size() + token.snapshot.size() +
              token.listing.size() + 4);
  out += kHistoryWalkPrefix;
  out += count;
  out += ':';
  out += token.last_commit;
  out += ':';
  out += token.snapshot;
  out += ':';
  out += token.from_start ? 's' : 'r';
  out += token.listing;
}

std::string format_walk_token(const WalkToken& token) {
  std::string out;
  write_walk_token(token, out);
  return out;
}

std::optional<WalkToken> parse_walk_token(std::string_view text) {
  if (!text.starts_with(kHistoryWalkPrefix)) return std::nullopt;
  text.remove_prefix(kHistoryWalkPrefix.size());
  auto field = [&text]() -> std::optional<std::string_view> {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view f = text.substr(0, colon);
    text.remove_prefix(colon + 1);
    return f;
  };
  auto is_hex = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  };
  auto position = field();
  auto last = field();
  auto snapshot = field();
  if (!position || !last || !snapshot || text.empty()) return std::nullopt;
  WalkToken token;
  auto [end, ec] = std::from_chars(position->data(), position->data() + position->size(), token.position);
  if (position->empty() || ec != std::errc() || end != position->data() + position->size() || token.position == 0)
    return std::nullopt;
  if (!is_full_object_id(*last) || !is_hex(*snapshot)) return std::nullopt;
  if (text.front() != 'r' && text.front() != 's') return std::nullopt;
  token.last_commit = std::string(*last);
  token.snapshot = std::string(*snapshot);
  token.from_start = text.front() == 's';
  token.listing = std::string(text.substr(1));
  // A start token that is itself a continuation would nest listings without end.
  if (token.from_start && (token.listing.empty() || token.listing.starts_with(kHistoryWalkPrefix) ||
                           token.listing.starts_with(kHistorySkipPrefix)))
    return std::nullopt;
  return token;
}

bool detect_ai_authorship(std::string_view text) {
  // Compared letter by letter without a lowered copy, and only where a marker's first letter
  // stands: every entry of every page asks this of its author and email.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char first = lower(text[at]);
    if (!kMarkerStarts[static_cast<unsigned char>(first)]) continue;
    for (std::string_view marker : kAiMarkers) {
      if (marker.front() != first || marker.size() > text.size() - at) continue;
      std::size_t k = 1;
      while (k < marker.size() && lower(text[at + k]) == marker[k]) ++k;
      if (k == marker.size()) return true;
    }
  }
  return false;
}

namespace {

// `text` as UTF-8 into `out`, copied once: git's output is nearly always valid already.
void assign_text(std::string_view text, std::string* out) {
  if (is_valid_utf8(text)) {
    out->assign(text.data(), text.size());
  } else {
    *out = lossy_utf8(text);
  }
}

// The piece of `trailers` ("\v"-separated values) that names an AI agent, trimmed; none when none
// does. `trailers` is valid UTF-8.
std::optional<std::string_view> ai_trailer(std::string_view trailers) {
  while (true) {
    const std::size_t sep = trailers.find('\x0B');
    std::string_view piece = trim_unicode_white_space(trailers.substr(0, sep));
    if (!piece.empty() && detect_ai_authorship(piece)) return piece;
    if (sep == std::string_view::npos) return std::nullopt;
    trailers.remove_prefix(sep + 1);
  }
}

}  // namespace

bool parse_history_line(std::string_view line, gitclient::v1::HistoryEntry& entry) {
  // The fields as views into the line: an entry costs the copies into the message and no more.
  std::array<std::string_view, 7> f{};
  std::size_t fields = 0;
  for (std::string_view rest = line; fields < f.size();) {
    const std::size_t sep = rest.find('\0');
    f[fields++] = rest.substr(0, sep);
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
  }
  if (fields < 5) return false;
  entry.mutable_commit_id()->assign(f[0].data(), f[0].size());
  for (std::string_view parents = f[1]; !parents.empty();) {
    const std::size_t space = parents.find(' ');
    std::string_view p = parents.substr(0, space);
    if (!p.empty()) entry.add_parents()->assign(p.data(), p.size());
    if (space == std::string_view::npos) break;
    parents.remove_prefix(space + 1);
  }
  entry.set_is_merge(entry.parents_size() >= 2);
  std::string* author = entry.mutable_author();
  assign_text(f[2], author);
  entry.set_timestamp(parse_i64(f[3]).value_or(0));
  std::string* summary = entry.mutable_summary();
  assign_text(f[4], summary);
  if (summary->size() > kHistorySummaryBytes) {
    summary->resize(utf8_prefix(*summary, kHistorySummaryBytes).size());
    entry.set_summary_truncated(true);
  }
  // The email and the trailers only tell whether an agent wrote the commit; they are copied only
  // when they are not valid UTF-8, which the signature must be.
  std::string_view email = 5 < fields ? f[5] : std::string_view();
  std::string_view trailers = 6 < fields ? f[6] : std::string_view();
  std::string decoded;
  if (!is_valid_utf8(trailers)) {
    decoded = lossy_utf8(trailers);
    trailers = decoded;
  }
  std::optional<std::string_view> signature = ai_trailer(trailers);
  if (signature) {
    entry.set_ai_signature(std::string(utf8_prefix(*signature, kHistorySummaryBytes)));
  } else if (detect_ai_authorship(*author) || detect_ai_authorship(email)) {
    entry.set_ai_signature(*author);
    signature = std::string_view(*author);
  }
  entry.set_is_ai_authored(signature.has_value());
  return true;
}

namespace {

using Sink = std::function<void(gitclient::v1::HistoryEntry&&)>;

std::filesystem::path git_cwd(git_repository* repo) {
  const char* workdir = git_repository_workdir(repo);
  return workdir ? workdir : git_repository_path(repo);
}

void log_args(const std::vector<std::string>& args) {
  std::string joined;
  for (const auto& a : args) joined += (joined.empty() ? "" : " ") + a;
  spdlog::info("Running git log with args: {}", joined);
}

// Turns output lines into entries: labels from one look-up of the index for the whole page, and
// the token that continues the listing after each entry.
struct EntryMaker {
  std::string_view repo_id;
  const BranchIndex* labels = nullptr;
  WalkToken token;  // position and last commit follow the entries made
  std::size_t count = 0;

  // Labels from the index while it is current; none (the page labels its own rows) otherwise.
  EntryMaker(ServiceContext& ctx, git_repository* repo, std::string_view id, WalkToken base)
      : repo_id(id), token(std::move(base)) {
    index = BranchSequencer::current(ctx, repo, repo_id);
    labels = index.get();
  }

  // False when the line is not an entry (skipped, as git never prints such a line).
  bool make(std::string_view line, gitclient::v1::HistoryEntry& entry) {
    if (!parse_history_line(line, entry)) return false;
    entry.mutable_repo_id()->set_value(std::string(repo_id));
    if (labels) {
      labels->names_of(entry.commit_id(), [&](const std::string& name) { entry.add_refs(name); });
    }
    token.position += 1;
    token.last_commit = entry.commit_id();
    entry.set_page_token(format_walk_token(token));
    ++count;
    return true;
  }

 private:
  std::shared_ptr<const BranchIndex> index;
};

// Hands the page's rows to `sink` with the names of their commits read for them alone.
Result<> label_and_send(ServiceContext& ctx, git_repository* repo, std::vector<gitclient::v1::HistoryEntry>& rows,
                        const Sink& sink) {
  if (rows.empty()) return success();
  std::vector<std::string> commits;
  commits.reserve(rows.size());
  for (const auto& e : rows) commits.push_back(e.commit_id());
  std::unordered_map<std::string, std::vector<std::string>> names;
  if (int rc = label_commits(ctx, repo, commits, names); rc < 0)
    return internal_error("Failed to read the references: " + libgit2_error_text(last_libgit2_error(rc)));
  for (auto& e : rows) {
    if (auto it = names.find(e.commit_id()); it != names.end())
      for (auto& name : it->second) e.add_refs(name);
    sink(std::move(e));
  }
  rows.clear();
  return success();
}

// The labels' index while it is current; none, with its rebuilding asked of the background, else.
std::shared_ptr<const BranchIndex> current_labels(ServiceContext& ctx, git_repository* repo, std::string_view repo_id) {
  auto index = BranchSequencer::current(ctx, repo, repo_id);
  if (!index) BranchSequencer::refresh_in_background(ctx, git_cwd(repo), std::string(repo_id));
  return index;
}

Error listing_changed() {
  return with_reason(failed_precondition(std::string(kHistoryListingChangedText)), ErrorReason::kListingChanged);
}

// A page of a listing that goes on where the token stopped, from the listing's kept order, or,
// when none is kept, from its order read again while the references are as they were; labelled
// from `labels` (none: the page labels its own commits).
Result<> continue_listing(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, uint32_t page_size,
                          std::string_view page_token, const Sink& sink,
                          const std::shared_ptr<const BranchIndex>& labels) {
  auto token = parse_walk_token(page_token);
  if (!token) return internal_error("Git log failed");
  // Another state of the references lists other commits, or the same in another order: the
  // place the token names no longer exists, and the listing must begin again.
  if (!listing_kept(ctx, repo_id, token->from_start, token->listing, token->snapshot) &&
      listing_snapshot(repo) != token->snapshot)
    return listing_changed();
  auto walk = listing_walk(ctx, repo, repo_id, token->from_start, token->listing, token->snapshot);
  if (!walk) return walk.error();
  // The token's own entry first: the listing is the one the token began only when it is there.
  auto ids = (*walk)->read(token->position - 1, page_size + 1);
  if (!ids) return ids.error();
  if (ids->empty() || ids->front() != token->last_commit) return listing_changed();
  ids->erase(ids->begin());
  return stream_listing_entries(ctx, repo, repo_id, **walk, std::move(*token), *ids, sink, true, &labels);
}

// A page at a place of the listing while its order is not kept: git passes over the entries
// before it and stops after the page, where reading the whole order first would cost the whole
// history. Its entries carry the listing's tokens all the same.
Result<> cold_page_at(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, uint32_t page_size,
                      uint64_t position, std::string snapshot, std::string_view revision, const Sink& sink) {
  auto args = build_history_log_args(page_size, std::string(kHistorySkipPrefix) + std::to_string(position), revision);
  if (!args) return internal_error("Git log failed");
  log_args(*args);
  GitRun run;
  run.args = std::move(*args);
  run.cwd = git_cwd(repo);
  run.read_only = true;
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return internal_error("Git log failed");
  WalkToken base;
  base.snapshot = std::move(snapshot);
  base.listing = std::string(revision);
  base.position = position;
  EntryMaker maker(ctx, repo, repo_id, std::move(base));
  std::vector<gitclient::v1::HistoryEntry> unlabelled;
  std::string_view text = r.out;
  while (!text.empty() && maker.count < page_size) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    gitclient::v1::HistoryEntry entry;
    if (!maker.make(line, entry)) continue;
    if (maker.labels) {
      sink(std::move(entry));
    } else {
      unlabelled.push_back(std::move(entry));
    }
  }
  return label_and_send(ctx, repo, unlabelled, sink);
}

}  // namespace

Result<> stream_history_entries(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, uint32_t page_size,
                                std::string_view page_token, std::string_view revision, const Sink& sink,
                                HeldOrder* held) {
  auto started = std::chrono::steady_clock::now();
  if (page_token.starts_with(kHistoryAtPrefix)) {
    auto place = parse_page_place(page_token);
    if (place && place->kind == PagePlace::Kind::kPosition &&
        place->position <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      std::string snapshot = listing_snapshot(repo);
      if (!listing_kept(ctx, repo_id, false, revision, snapshot))
        return cold_page_at(ctx, repo, repo_id, page_size, place->position, std::move(snapshot), revision, sink);
    }
    return stream_page_at(ctx, repo, repo_id, page_size, page_token, revision, sink);
  }
  if (page_token.starts_with(kHistoryWalkPrefix)) {
    auto st = continue_listing(ctx, repo, repo_id, page_size, page_token, sink, current_labels(ctx, repo, repo_id));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    spdlog::info("Continued history listing in {}ms", ms.count());
    return st;
  }
  // A first page begins the listing: its entries carry the listing's tokens.
  WalkToken base;
  if (page_token.empty() || page_token.starts_with(kHistorySkipPrefix)) {
    base.listing = std::string(revision);
  } else {
    base.from_start = true;
    base.listing = std::string(page_token);
  }
  if (page_token.starts_with(kHistorySkipPrefix)) {
    // A count git would refuse, or read as something else, fails as git's own page would.
    if (!build_history_log_args(page_size, page_token, revision)) return internal_error("Git log failed");
    uint64_t skip = 0;
    std::string_view digits = page_token.substr(kHistorySkipPrefix.size());
    std::from_chars(digits.data(), digits.data() + digits.size(), skip);
    base.position = skip;
  }
  // The listing's order, read once and kept for its next pages (and for any view that pages the
  // same listing); this page reads its own commits, beside the order when this page started it.
  // The snapshot is read by the walk: beside the page's git, when this page starts the walk.
  WalkStart walk_start{page_size, base.position, nullptr, std::nullopt, std::nullopt, {}};
  auto walk = listing_walk(ctx, repo, repo_id, base.from_start, base.listing, base.snapshot, &walk_start);
  if (!walk) return walk.error();
  base.snapshot = std::move(walk_start.snapshot);
  // Looked at while git reads the page, not before it starts.
  const auto labels = current_labels(ctx, repo, repo_id);
  std::size_t count = 0;
  Result<> st = success();
  if (walk_start.page || walk_start.text) {
    HeldOrder own;
    (held ? *held : own).hold(*walk);
    st = stream_first_page(
        ctx, repo, repo_id, **walk, walk_start.page.get(), std::move(walk_start.text).value_or(std::string()),
        std::move(base), page_size,
        [&](gitclient::v1::HistoryEntry&& e) {
          ++count;
          sink(std::move(e));
        },
        labels);
  } else if (walk_start.ids) {
    HeldOrder own;
    (held ? *held : own).hold(*walk);
    count = walk_start.ids->size();
    st = stream_listing_entries(ctx, repo, repo_id, **walk, std::move(base), *walk_start.ids, sink, true, &labels);
  } else {
    auto ids = (*walk)->read(base.position, page_size);
    if (!ids) return ids.error();
    count = ids->size();
    st = stream_listing_entries(ctx, repo, repo_id, **walk, std::move(base), *ids, sink, true, &labels);
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  spdlog::info("First history page took {}ms, found {} entries", ms.count(), count);
  return st;
}

Result<std::vector<gitclient::v1::HistoryEntry>> collect_history_entries(ServiceContext& ctx, git_repository* repo,
                                                                         std::string_view repo_id, uint32_t page_size,
                                                                         std::string_view page_token,
                                                                         std::string_view revision) {
  std::vector<gitclient::v1::HistoryEntry> entries;
  entries.reserve(page_size);
  auto st = stream_history_entries(ctx, repo, repo_id, page_size, page_token, revision,
                                   [&](gitclient::v1::HistoryEntry&& e) { entries.push_back(std::move(e)); });
  if (!st) return st.error();
  return entries;
}

}  // namespace ostrel::git_core::history
