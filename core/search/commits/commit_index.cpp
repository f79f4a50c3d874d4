#include "commits/commit_index.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "ostrel/common/parallel.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/commit_text.h"
#include "ostrel/git/handles.h"
#include "ostrel/git/runner.h"
#include "commits/raw_commit.h"
#include "text/lower.h"
#include "text/record_block.h"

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

namespace {

struct Read {
  git_oid id;
  std::int64_t time = 0;
  bool plain = false;  // false: libgit2 reads this one
  // Summary and author name, one after the other in the texts of the stretch.
  std::size_t at = 0, summary_size = 0, author_size = 0;
};

// The commits of one stretch of the walk, read by one `git cat-file --batch`; those it could not
// read plainly (or at all) are left for libgit2. False when git itself failed. The texts go into
// one string, not one allocation per commit in this thread's heap, which would outlive the build.
bool read_stretch(const std::string& gitdir, const std::vector<git_oid>& ids, std::size_t from, std::size_t to,
                  Read* out, std::string& texts) {
  std::string input;
  input.reserve((to - from) * (GIT_OID_HEXSZ + 1));
  char hex[GIT_OID_HEXSZ + 1];
  for (std::size_t i = from; i < to; ++i) {
    git_oid_tostr(hex, sizeof hex, &ids[i]);
    input.append(hex, GIT_OID_HEXSZ);
    input.push_back('\n');
  }
  git::GitRun run;
  run.args = {"--no-replace-objects", "--git-dir=" + gitdir, "cat-file", "--batch", "--buffer"};
  run.read_only = true;
  run.input = std::move(input);
  // Read as git writes: only the commit being parsed stays buffered, not the whole output.
  std::string pending;
  std::size_t i = from;
  bool broken = false;
  auto take = [&](std::string_view rest) -> std::size_t {  // bytes used: whole records only
    std::size_t used = 0;
    while (i < to && !broken) {
      auto eol = rest.find('\n', used);
      if (eol == std::string_view::npos) break;
      std::string_view header = rest.substr(used, eol - used);
      Read& row = out[i];
      git_oid_cpy(&row.id, &ids[i]);
      git_oid_tostr(hex, sizeof hex, &ids[i]);
      // "<id> commit <size>", or "<id> missing" (libgit2 then says what is wrong).
      if (header.substr(0, GIT_OID_HEXSZ) != std::string_view(hex, GIT_OID_HEXSZ)) {
        broken = true;
        break;
      }
      std::string_view kind = header.substr(GIT_OID_HEXSZ);
      if (kind.substr(0, 8) != " commit ") {
        used = eol + 1;
        ++i;
        continue;
      }
      std::size_t size = 0;
      for (char c : kind.substr(8)) {
        if (c < '0' || c > '9') broken = true;
        size = size * 10 + static_cast<std::size_t>(c - '0');
      }
      if (broken || rest.size() - (eol + 1) < size + 1) break;
      if (auto f = read_plain_commit(rest.substr(eol + 1, size))) {
        row.plain = true;
        row.time = f->time;
        row.at = texts.size();
        row.summary_size = f->summary.size();
        row.author_size = f->author.size();
        texts += f->summary;
        texts += f->author;
      }
      used = eol + 1 + size + 1;
      ++i;
    }
    return used;
  };
  run.on_output = [&](std::string_view chunk) {
    if (pending.empty()) {
      std::size_t used = take(chunk);
      pending.assign(chunk.substr(used));
    } else {
      pending.append(chunk);
      pending.erase(0, take(pending));
    }
  };
  auto r = git::run_git(run);
  if (!r.ok() || broken || i != to || !pending.empty()) return false;
  return true;
}

// How many `git cat-file` read the history side by side: inflating the commits is nearly all of
// the work, and libgit2 cannot spread it over threads (its pack windows share one lock).
std::size_t readers_for(std::size_t commits) {
  return std::clamp<std::size_t>(commits / 4096, 1, std::min<std::size_t>(usable_cores(), 4));
}

}  // namespace

Result<CommitIndex> CommitIndex::build(git_repository* repo, const git_oid* head) {
  CommitIndex index;
  index.shallow_ = paths::take_stamp(shallow_file(repo));
  if (!head) return index;  // an unborn HEAD has no commits to offer; that is not a failure
  index.unborn_ = false;
  git_oid_cpy(&index.head_, head);
  const std::string git_path = git_repository_path(repo);
  std::string gitdir = lossy_utf8(git_path);
  // git lists the walk (its commit-graph spares reading the objects for it) and reads the
  // commits, several stretches at once; libgit2 walks and reads whatever git could not. Replace
  // refs are ignored, and a grafts file left to libgit2, as the list was always made without
  // them. A shallow clone's list stops at its boundary, as git log's does (libgit2's walk would
  // fail there).
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::path(git_repository_commondir(repo)) / "info" / "grafts", ec))
    return build_with_libgit2(repo, std::move(index));
  char hex[GIT_OID_HEXSZ + 1];
  git_oid_tostr(hex, sizeof hex, head);
  git::GitRun list;
  list.args = {"--no-replace-objects", "--git-dir=" + git_path, "rev-list", hex};
  list.read_only = true;
  list.env = {{"GIT_FLUSH", "0"}};  // else git flushes its output to a pipe commit by commit
  auto listed = git::run_git(list);
  if (!listed.ok()) return build_with_libgit2(repo, std::move(index));
  std::vector<git_oid> ids;
  ids.reserve(listed.out.size() / (GIT_OID_HEXSZ + 1));
  for (std::string_view rest = listed.out; !rest.empty();) {
    auto eol = rest.find('\n');
    git_oid id;
    if (eol != GIT_OID_HEXSZ || git_oid_fromstrn(&id, rest.data(), GIT_OID_HEXSZ) != 0)
      return build_with_libgit2(repo, std::move(index));
    ids.push_back(id);
    rest.remove_prefix(eol + 1);
  }
  listed.out = std::string();
  std::vector<Read> reads(ids.size());
  std::size_t readers = readers_for(ids.size());
  std::vector<char> ok(readers, 0);
  std::vector<std::string> texts(readers);
  for (auto& t : texts) t.reserve(ids.size() / readers * 96);  // here: kept off the readers' heaps
  std::vector<std::size_t> starts;
  for (std::size_t k = 0; k < readers; ++k) starts.push_back(ids.size() * k / readers);
  run_in_parallel(readers, [&](std::size_t k) {
    ok[k] = read_stretch(git_path, ids, starts[k], ids.size() * (k + 1) / readers, reads.data(), texts[k]);
  });
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return build_with_libgit2(repo, std::move(index));
  index.rows_.reserve(reads.size());
  for (std::size_t i = 0, k = 0; i < reads.size(); ++i) {
    const Read& r = reads[i];
    while (k + 1 < readers && i >= starts[k + 1]) ++k;
    if (!r.plain) {
      git_commit* c = nullptr;
      if (int lc = git_commit_lookup(&c, repo, &r.id); lc != 0) return git_err("SEARCH.COMMIT", gitdir, lc);
      git::CommitPtr commit(c);
      index.add(r.id, commit.get());
      continue;
    }
    std::string_view summary(texts[k].data() + r.at, r.summary_size);
    std::string_view author(texts[k].data() + r.at + r.summary_size, r.author_size);
    index.add(r.id, r.time, is_valid_utf8(summary) ? summary : "", is_valid_utf8(author) ? author : "");
  }
  index.text_.shrink_to_fit();
  index.lowered_.shrink_to_fit();
  index.rows_.shrink_to_fit();
  return index;
}

Result<CommitIndex> CommitIndex::build_with_libgit2(git_repository* repo, CommitIndex index) {
  std::string gitdir = lossy_utf8(git_repository_path(repo));
  git_revwalk* raw = nullptr;
  if (int rc = git_revwalk_new(&raw, repo); rc != 0) return git_err("SEARCH.REVWALK", gitdir, rc);
  git::RevwalkPtr walk(raw);
  if (int rc = git_revwalk_push(walk.get(), &index.head_); rc != 0) return git_err("SEARCH.REVWALK", gitdir, rc);
  git_oid id;
  for (;;) {
    int rc = git_revwalk_next(&id, walk.get());
    if (rc == GIT_ITEROVER) break;
    if (rc != 0) return git_err("SEARCH.REVWALK", gitdir, rc);
    git_commit* c = nullptr;
    if (int lc = git_commit_lookup(&c, repo, &id); lc != 0) return git_err("SEARCH.COMMIT", gitdir, lc);
    git::CommitPtr commit(c);
    index.add(id, commit.get());
  }
  index.text_.shrink_to_fit();
  index.lowered_.shrink_to_fit();
  index.rows_.shrink_to_fit();
  return index;
}

void CommitIndex::add(const git_oid& id, git_commit* commit) {
  // As git log shows them: a commit that declares another encoding is re-encoded to UTF-8.
  std::string summary_text = git::commit_summary_utf8(commit);
  std::string_view summary = is_valid_utf8(summary_text) ? std::string_view(summary_text) : "";
  const git_signature* author = git_commit_author(commit);
  std::string name_text = git::commit_text_utf8(commit, author ? author->name : nullptr);
  std::string_view name = is_valid_utf8(name_text) ? std::string_view(name_text) : "";
  add(id, git_commit_time(commit), summary, name);
}

void CommitIndex::add(const git_oid& id, std::int64_t time, std::string_view summary, std::string_view author) {
  rows_.push_back(Row{id, time, text_.size(), lowered_.size()});
  for (auto field : {summary, author}) {
    text_.append(field);
    text_.push_back('\0');
    lowered_ += text::lower(field);
    lowered_.push_back('\0');
  }
}

CommitMatch CommitIndex::at(std::size_t i) const {
  const Row& r = rows_[i];
  char hex[GIT_OID_HEXSZ + 1];
  git_oid_tostr(hex, sizeof hex, &r.id);
  std::string_view summary(text_.data() + r.text);
  std::string_view author(text_.data() + r.text + summary.size() + 1);
  return {hex, std::string(summary), std::string(author), r.time};
}

bool CommitIndex::current(const git_oid* head) const {
  if (!head != unborn_) return false;
  if (head && !git_oid_equal(head, &head_)) return false;
  return paths::take_stamp(shallow_.path) == shallow_;
}

void CommitIndex::match(std::string_view q, std::size_t limit, std::vector<CommitMatch>& out) const {
  if (q.empty()) return;
  auto emit = [&](const Row& r) { out.push_back(at(static_cast<std::size_t>(&r - rows_.data()))); };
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
  // Only the texts can match: search them as one block and jump to the commit of each hit.
  if (out.size() >= limit) return;
  text::for_each_record_holding(
      lowered_, rows_.size(), [&](std::size_t i) { return rows_[i].lowered; }, q,
      [&](std::size_t i) {
        emit(rows_[i]);
        return out.size() < limit;
      });
}

std::size_t CommitIndex::bytes() const {
  return text_.capacity() + lowered_.capacity() + rows_.capacity() * sizeof(Row) + shallow_.path.capacity();
}

}  // namespace ostrel::search::commits
