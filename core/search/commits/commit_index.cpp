#include "commits/commit_index.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "ostrel/common/utf8.h"
#include "ostrel/git/commit_text.h"
#include "ostrel/git/handles.h"
#include "query/lower.h"

namespace ostrel::search::commits {

namespace {

Error git_err(std::string_view code, std::string_view path, int rc) {
  return internal_error(std::string(code) + ": " + std::string(path) + " -> " + git::last_libgit2_error(rc).message);
}

bool is_hex_query(std::string_view q) {
  if (q.empty() || q.size() > GIT_OID_HEXSZ) return false;
  return std::all_of(q.begin(), q.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string shallow_file(git_repository* repo) {
  return (std::filesystem::path(git_repository_commondir(repo)) / "shallow").string();
}

}  // namespace

Result<CommitIndex> CommitIndex::build(git_repository* repo, const git_oid* head) {
  CommitIndex index;
  index.shallow_ = paths::take_stamp(shallow_file(repo));
  if (!head) return index;  // an unborn HEAD has no commits to offer; that is not a failure
  index.unborn_ = false;
  git_oid_cpy(&index.head_, head);
  std::string gitdir = lossy_utf8(git_repository_path(repo));
  git_revwalk* raw = nullptr;
  if (int rc = git_revwalk_new(&raw, repo); rc != 0) return git_err("SEARCH.REVWALK", gitdir, rc);
  git::RevwalkPtr walk(raw);
  if (int rc = git_revwalk_push(walk.get(), head); rc != 0) return git_err("SEARCH.REVWALK", gitdir, rc);
  git_oid id;
  for (;;) {
    int rc = git_revwalk_next(&id, walk.get());
    if (rc == GIT_ITEROVER) break;
    if (rc != 0) return git_err("SEARCH.REVWALK", gitdir, rc);
    git_commit* c = nullptr;
    if (int lc = git_commit_lookup(&c, repo, &id); lc != 0) return git_err("SEARCH.COMMIT", gitdir, lc);
    git::CommitPtr commit(c);
    // As git log shows them: a commit that declares another encoding is re-encoded to UTF-8.
    std::string summary_text = git::commit_summary_utf8(commit.get());
    std::string_view summary = is_valid_utf8(summary_text) ? std::string_view(summary_text) : "";
    const git_signature* author = git_commit_author(commit.get());
    std::string name_text = git::commit_text_utf8(commit.get(), author ? author->name : nullptr);
    std::string_view name = is_valid_utf8(name_text) ? std::string_view(name_text) : "";
    Row row{id, git_commit_time(commit.get()), index.text_.size(), index.lowered_.size()};
    index.rows_.push_back(row);
    for (auto field : {summary, name}) {
      index.text_.append(field);
      index.text_.push_back('\0');
      index.lowered_ += query::lower(field);
      index.lowered_.push_back('\0');
    }
  }
  index.text_.shrink_to_fit();
  index.lowered_.shrink_to_fit();
  index.rows_.shrink_to_fit();
  return index;
}

bool CommitIndex::current(const git_oid* head) const {
  if (!head != unborn_) return false;
  if (head && !git_oid_equal(head, &head_)) return false;
  return paths::take_stamp(shallow_.path) == shallow_;
}

void CommitIndex::match(std::string_view q, std::size_t limit, std::vector<CommitMatch>& out) const {
  if (q.empty()) return;
  auto emit = [&](const Row& r) {
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, &r.id);
    std::string_view summary(text_.data() + r.text);
    std::string_view author(text_.data() + r.text + summary.size() + 1);
    out.push_back({hex, std::string(summary), std::string(author), r.time});
  };
  if (is_hex_query(q)) {
    // Any commit may match by its id: look at each in turn.
    for (const auto& r : rows_) {
      if (out.size() >= limit) return;
      std::string_view summary(lowered_.data() + r.lowered);
      std::string_view author(lowered_.data() + r.lowered + summary.size() + 1);
      char hex[GIT_OID_HEXSZ + 1];
      git_oid_tostr(hex, sizeof hex, &r.id);
      if (summary.find(q) != std::string_view::npos || author.find(q) != std::string_view::npos ||
          std::string_view(hex).find(q) != std::string_view::npos) {
        emit(r);
      }
    }
    return;
  }
  // Only the texts can match: search them as one block and jump to the commit of each hit. A
  // query with a NUL would straddle two fields; no text holds one.
  if (q.find('\0') != std::string_view::npos) return;
  const char* base = lowered_.data();
  std::size_t pos = 0;
  while (out.size() < limit && pos < lowered_.size()) {
    const void* hit = ::memmem(base + pos, lowered_.size() - pos, q.data(), q.size());
    if (!hit) return;
    std::size_t at = static_cast<const char*>(hit) - base;
    auto it =
        std::upper_bound(rows_.begin(), rows_.end(), at, [](std::size_t v, const Row& r) { return v < r.lowered; });
    const Row& r = *(it - 1);
    emit(r);
    pos = it != rows_.end() ? it->lowered : lowered_.size();
  }
}

std::size_t CommitIndex::bytes() const {
  return text_.capacity() + lowered_.capacity() + rows_.capacity() * sizeof(Row) + shallow_.path.capacity();
}

}  // namespace ostrel::search::commits
