/*
 * Builds the conflict report for a repository: the operation in progress, the incoming commit, and
 * base, ours and theirs texts for each conflicted file. The index's conflict entries are the first
 * source; only when they give nothing are git's own listings tried, one after another, until one
 * yields a file. Both routes end in make_file, so their results have the same shape. Unreadable
 * blobs and failed git queries become empty text, while failing to open the repository or to read
 * its index fails the whole call.
 */
#include "conflicts/state.h"

#include <optional>
#include <vector>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "base/text.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/commit_text.h"
#include "repo/head_state.h"

namespace ostrel::git_core::conflicts {

namespace v1 = gitclient::v1;

namespace {

constexpr char kBaseLabel[] = "Common Ancestor";
constexpr char kBaseFallback[] = "Common ancestor";
constexpr char kOursLabel[] = "Current Branch";
constexpr char kOursFallback[] = "Local changes";
constexpr char kTheirsLabel[] = "Incoming Branch";
constexpr char kTheirsFallback[] = "Incoming changes";

// Tells whether the name exists; a missing one is an expected answer, so its error is cleared. On
// failure `out` stays untouched, and on success it gets the id of the object named, without
// peeling.
bool resolves(git_repository* repo, const char* spec, git_oid* out = nullptr) {
  git_object* obj = nullptr;
  if (git_revparse_single(&obj, repo, spec) != 0) {
    git_error_clear();
    return false;
  }
  ObjectPtr owned(obj);
  if (out) git_oid_cpy(out, git_object_id(obj));
  return true;
}

// With no commit, the label stands in for the author and the fallback for the message, with time
// 0. The base side always takes that route, because make_file passes no commit for it.
v1::ConflictRevision build_conflict_revision(git_commit* commit, std::string content, const char* label,
                                             const char* fallback) {
  v1::ConflictRevision r;
  if (commit) {
    const git_signature* author = git_commit_author(commit);
    const std::string name = git::commit_text_utf8(commit, author ? author->name : nullptr);
    // A name that is still not valid UTF-8 is replaced as a whole by the label, whereas the
    // summary below is kept with its bad bytes converted.
    r.set_author(is_valid_utf8(name) ? name : std::string(label));
    r.set_hash(oid_hex(git_commit_id(commit)));
    const std::string summary = git::commit_summary_utf8(commit);
    r.set_message(!summary.empty() ? lossy_utf8(summary) : std::string(fallback));
    r.set_timestamp(git_commit_time(commit));
  } else {
    r.set_author(label);
    r.set_message(fallback);
    r.set_timestamp(0);
  }
  r.set_content(std::move(content));
  return r;
}

// A side that does not exist, as when one branch deleted the file, gives empty text, and so does a
// blob that cannot be read; the report does not tell these from a file that is really empty.
std::string read_conflict_blob(git_repository* repo, const git_index_entry* entry) {
  if (!entry) return {};
  git_blob* blob = nullptr;
  if (git_blob_lookup(&blob, repo, &entry->id) != 0) {
    git_error_clear();
    return {};
  }
  BlobPtr owned(blob);
  const char* raw = static_cast<const char*>(git_blob_rawcontent(blob));
  return lossy_utf8(std::string_view(raw, static_cast<std::size_t>(git_blob_rawsize(blob))));
}

// Borrowed pointers: the owners in collect_conflict_state must outlive each use. Null means that
// the commit is unknown and labels are shown instead.
struct Sides {
  git_commit* ours = nullptr;
  git_commit* theirs = nullptr;
};

v1::ConflictFile make_file(std::string path, std::string base, std::string ours, std::string theirs,
                           const Sides& sides) {
  v1::ConflictFile f;
  f.set_path(std::move(path));
  *f.mutable_base() = build_conflict_revision(nullptr, std::move(base), kBaseLabel, kBaseFallback);
  *f.mutable_ours() = build_conflict_revision(sides.ours, std::move(ours), kOursLabel, kOursFallback);
  *f.mutable_theirs() = build_conflict_revision(sides.theirs, std::move(theirs), kTheirsLabel, kTheirsFallback);
  return f;
}

// A failed command counts as no output, so one failing fallback step merely leads to the next.
std::string query_or_empty(const ServiceContext& ctx, const std::filesystem::path& repo,
                           std::vector<std::string> args) {
  auto out = run_git_query(ctx, repo, std::move(args));
  return out.ok() ? std::move(*out) : std::string();
}

void append_conflict_files_from_paths(const ServiceContext& ctx, const std::filesystem::path& repo_path,
                                      const std::set<std::string>& paths, const Sides& sides,
                                      v1::GetConflictStateResponse& out) {
  std::set<std::string> known;
  for (const auto& f : out.conflicts()) known.insert(f.path());
  for (const auto& p : paths) {
    // The insert both tests and records the path, so a file already in the response is not added
    // again.
    if (p.empty() || !known.insert(p).second) continue;
    // Stages 1, 2 and 3 of the index hold base, ours and theirs. A missing stage makes git show
    // fail and leaves that text empty; a file found only by its markers and already staged gets
    // three empty texts.
    std::string base = query_or_empty(ctx, repo_path, {"show", ":1:" + p});
    std::string ours = query_or_empty(ctx, repo_path, {"show", ":2:" + p});
    std::string theirs = query_or_empty(ctx, repo_path, {"show", ":3:" + p});
    *out.add_conflicts() = make_file(p, std::move(base), std::move(ours), std::move(theirs), sides);
  }
}

void add_candidate(std::set<std::string>& set, std::string_view raw) {
  std::string p = normalize_conflict_path_from_git_output(raw);
  if (!p.empty()) set.insert(std::move(p));
}

void add_porcelain_entry(std::set<std::string>& set, std::string_view entry) {
  // An entry such as "UU src/a.c" has two status letters, a space and the path from offset 3, so
  // anything shorter than four characters has no path.
  if (entry.size() < 4 || !is_unmerged_porcelain_status(entry[0], entry[1])) return;
  add_candidate(set, entry.substr(3));
}

// The fallback candidates of step `step` (1 to 5) from git's output.
std::set<std::string> fallback_paths(const ServiceContext& ctx, const std::filesystem::path& repo, int step) {
  std::set<std::string> set;
  switch (step) {
    // Each listing is held by name: the lines are views into it.
    case 1: {
      const std::string out = query_or_empty(ctx, repo, {"ls-files", "-u"});
      for (auto line : split_lines(out)) {
        // Each line holds mode, id and stage, then a tab and the path. A file with all three
        // stages is listed three times, and the set merges the repeats.
        auto tab = line.find('\t');
        if (tab != std::string_view::npos) add_candidate(set, line.substr(tab + 1));
      }
      break;
    }
    case 2: {
      std::string out = query_or_empty(ctx, repo, {"status", "--porcelain=v1", "-z"});
      std::string_view rest(out);
      while (!rest.empty()) {
        auto nul = rest.find('\0');
        // With -z the paths are unquoted and end in a NUL. If the last record lacks one, nul is
        // npos, substr takes all the rest and the loop then stops.
        add_porcelain_entry(set, rest.substr(0, nul));
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
      }
      break;
    }
    case 3: {
      const std::string out = query_or_empty(ctx, repo, {"status", "--porcelain"});
      for (auto line : split_lines(out)) add_porcelain_entry(set, line);
      break;
    }
    case 4: {
      const std::string out = query_or_empty(ctx, repo, {"diff", "--name-only", "--diff-filter=U"});
      for (auto line : split_lines(out)) add_candidate(set, line);
      break;
    }
    case 5: {
      // Finds files whose text still has an opening conflict marker, even if the index no longer
      // lists them as unmerged; -I skips binary files.
      const std::string out = query_or_empty(ctx, repo, {"grep", "-Il", "^<<<<<<< ", "--", "."});
      for (auto line : split_lines(out)) add_candidate(set, line);
      break;
    }
  }
  return set;
}

}  // namespace

bool is_unmerged_porcelain_status(char x, char y) {
  // These are the seven pairs git uses for unmerged paths; the order of the letters counts, as
  // "AU" was added by us and "UA" by them.
  static constexpr const char* kCodes[] = {"UU", "AA", "AU", "UA", "DU", "UD", "DD"};
  for (const char* c : kCodes)
    if (c[0] == x && c[1] == y) return true;
  return false;
}

std::string normalize_conflict_path_from_git_output(std::string_view text) {
  while (!text.empty() && text.front() == '\0') text.remove_prefix(1);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  // White space goes before the "./" prefixes, which would otherwise stay hidden behind it: "
  // ././a.c" becomes "a.c".
  text = trim_unicode_white_space(text);
  while (text.substr(0, 2) == "./") text.remove_prefix(2);
  return std::string(text);
}

Operation detect_conflict_operation(git_repository* repo) {
  // The repository state is asked before the named refs because a stopped rebase can also leave a
  // CHERRY_PICK_HEAD, and must still be reported as a rebase.
  switch (git_repository_state(repo)) {
    case GIT_REPOSITORY_STATE_MERGE: return v1::CONFLICT_OPERATION_MERGE;
    case GIT_REPOSITORY_STATE_REVERT:
    case GIT_REPOSITORY_STATE_REVERT_SEQUENCE: return v1::CONFLICT_OPERATION_REVERT;
    case GIT_REPOSITORY_STATE_CHERRYPICK:
    case GIT_REPOSITORY_STATE_CHERRYPICK_SEQUENCE: return v1::CONFLICT_OPERATION_CHERRY_PICK;
    case GIT_REPOSITORY_STATE_REBASE:
    case GIT_REPOSITORY_STATE_REBASE_INTERACTIVE:
    case GIT_REPOSITORY_STATE_REBASE_MERGE:
    case GIT_REPOSITORY_STATE_APPLY_MAILBOX:
    case GIT_REPOSITORY_STATE_APPLY_MAILBOX_OR_REBASE: return v1::CONFLICT_OPERATION_REBASE;
    default: break;
  }
  // Reached when the state names none of the operations above; the first of these refs that exists
  // then decides.
  if (resolves(repo, "MERGE_HEAD")) return v1::CONFLICT_OPERATION_MERGE;
  if (resolves(repo, "CHERRY_PICK_HEAD")) return v1::CONFLICT_OPERATION_CHERRY_PICK;
  if (resolves(repo, "REVERT_HEAD")) return v1::CONFLICT_OPERATION_REVERT;
  return v1::CONFLICT_OPERATION_UNSPECIFIED;
}

Result<v1::GetConflictStateResponse> collect_conflict_state(const ServiceContext& ctx,
                                                            const std::filesystem::path& repo_path) {
  auto repo = open_repository_or_fail(repo_path);
  if (!repo) return std::move(repo).error();
  git_repository* r = repo->get();

  v1::GetConflictStateResponse out;
  out.set_operation(detect_conflict_operation(r));
  out.set_current_ref(repo::current_head_ref(ctx, r));

  // Every name is tried, so a leftover MERGE_HEAD wins over CHERRY_PICK_HEAD whatever the state.
  std::optional<git_oid> incoming;
  for (const char* name : {"MERGE_HEAD", "CHERRY_PICK_HEAD", "REVERT_HEAD"}) {
    git_oid id;
    if (resolves(r, name, &id) && !incoming) incoming = id;
  }
  if (incoming) out.set_incoming_ref(oid_hex(*incoming));

  // Either may stay null, for example ours on a branch without commits; the revisions then show
  // their labels.
  CommitPtr ours_commit, theirs_commit;
  {
    git_object* head = nullptr;
    if (git_revparse_single(&head, r, "HEAD") == 0) {
      ObjectPtr owned(head);
      git_object* peeled = nullptr;
      if (git_object_peel(&peeled, head, GIT_OBJECT_COMMIT) == 0)
        ours_commit.reset(reinterpret_cast<git_commit*>(peeled));
    }
    git_commit* c = nullptr;
    if (incoming && git_commit_lookup(&c, r, &*incoming) == 0) theirs_commit.reset(c);
    git_error_clear();
  }
  Sides sides{ours_commit.get(), theirs_commit.get()};

  git_index* index = nullptr;
  if (int rc = git_repository_index(&index, r); rc < 0)
    return git_failure("GIT.CONFLICT.STATE_FAILED", repo_path.string(), last_libgit2_error(rc));
  IndexPtr owned_index(index);
  git_index_conflict_iterator* it = nullptr;
  if (int rc = git_index_conflict_iterator_new(&it, index); rc < 0)
    return git_failure("GIT.CONFLICT.STATE_FAILED", repo_path.string(), last_libgit2_error(rc));
  // Declared after the index owner, so it is destroyed first, while the index it walks still
  // exists.
  GitPtr<git_index_conflict_iterator, git_index_conflict_iterator_free> owned_it(it);
  for (;;) {
    const git_index_entry *ancestor = nullptr, *ours = nullptr, *theirs = nullptr;
    int rc = git_index_conflict_next(&ancestor, &ours, &theirs, it);
    if (rc == GIT_ITEROVER) break;
    if (rc < 0) return git_failure("GIT.CONFLICT.STATE_FAILED", repo_path.string(), last_libgit2_error(rc));
    // Any side can be absent: ours when we deleted the file, both ours and theirs when each side
    // did. The path comes from the first one present.
    const git_index_entry* named = ours ? ours : theirs ? theirs : ancestor;
    *out.add_conflicts() = make_file(named ? lossy_utf8(named->path) : std::string(), read_conflict_blob(r, ancestor),
                                     read_conflict_blob(r, ours), read_conflict_blob(r, theirs), sides);
  }
  git_error_clear();

  for (int step = 1; step <= 5 && out.conflicts_size() == 0; ++step) {
    // The marker search runs only during an operation; otherwise an ordinary file that merely
    // contains such a line would be reported as a conflict.
    if (step == 5 && out.operation() == v1::CONFLICT_OPERATION_UNSPECIFIED) break;
    append_conflict_files_from_paths(ctx, repo_path, fallback_paths(ctx, repo_path, step), sides, out);
  }
  // A merge whose files are all resolved has no conflicts left but stays active, since it still
  // has to be continued or aborted.
  out.set_active(out.conflicts_size() > 0 || out.operation() != v1::CONFLICT_OPERATION_UNSPECIFIED);
  return out;
}

}  // namespace ostrel::git_core::conflicts
