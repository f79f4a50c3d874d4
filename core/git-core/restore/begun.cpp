/*
 * Keeps on disk what is needed to undo an operation that rewrites the work tree, should the
 * process die in the middle of it. RewriteUnderWay::begin copies the index, stores the named files
 * as blobs and writes a JSON record last; the destructor deletes record and index copy. A record
 * found at start-up therefore points to a killed process: begun_rewrite_unfinished judges from
 * git's state, the stash list and HEAD whether the operation got to its end, and
 * undo_interrupted_rewrite reverses one that did not. The undo first works out which files to
 * restore or delete, then changes files, HEAD and index in this order.
 */
#include "restore/begun.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "history/caches.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "repo/registry.h"
#include "restore/restore_point.h"
#include "restore/saved_index.h"
#include "status/invalidate.h"

namespace ostrel::git_core::restore {
namespace fs = std::filesystem;

namespace {

// For id X the record is rebase/X.begun.json and the index copy rebase/X.begun.index. There is one
// pair per repository, so a second begin overwrites the first. interrupted_operation in
// after_restart.cpp spells out the folder and the record's extension again, so change them
// together.
constexpr std::string_view kFolder = "rebase";
constexpr std::string_view kRecordExtension = ".begun.json";
constexpr std::string_view kIndexExtension = ".begun.index";

std::optional<fs::path> begun_file(const ServiceContext& ctx, std::string_view repo_id, std::string_view extension) {
  return repo::repo_settings_file(ctx, kFolder, repo_id, extension);
}

// The index file of the repository (it need not exist).
fs::path index_file_of(git_repository* repo) { return fs::path(git_repository_path(repo)) / "index"; }

// from_json reads these fields under the same keys and refuses a record that lacks one, so a key
// renamed or added has to change in both.
nlohmann::json to_json(const BegunRewrite& r) {
  nlohmann::json kept = nlohmann::json::array();
  for (const auto& k : r.kept) kept.push_back({{"path", k.path}, {"blob", k.blob}, {"mode", k.mode}});
  return {{"version", 1},
          {"operation", r.operation},
          {"head_ref", r.head_ref},
          {"before_commit", r.before_commit},
          {"targets", r.targets},
          {"began_seconds", r.began_seconds},
          {"began_nanoseconds", r.began_nanoseconds},
          {"has_index", r.has_index},
          {"kept", kept}};
}

// A record with a field missing or of another type is no record: nothing is put back from it.
std::optional<BegunRewrite> from_json(const nlohmann::json& j) {
  // at() throws on a missing key and get() on a wrong type; both end in the one catch below.
  try {
    BegunRewrite r;
    r.operation = j.at("operation").get<std::string>();
    r.head_ref = j.at("head_ref").get<std::string>();
    r.before_commit = j.at("before_commit").get<std::string>();
    r.targets = j.at("targets").get<std::vector<std::string>>();
    r.began_seconds = j.at("began_seconds").get<int64_t>();
    r.began_nanoseconds = j.at("began_nanoseconds").get<int64_t>();
    r.has_index = j.at("has_index").get<bool>();
    for (const auto& k : j.at("kept"))
      r.kept.push_back(
          {k.at("path").get<std::string>(), k.at("blob").get<std::string>(), k.at("mode").get<uint32_t>()});
    return r;
  } catch (const nlohmann::json::exception&) { return std::nullopt; }
}

// The bytes of the work-tree file `rel` as they are, unfiltered.
Result<KeptFile> keep_file(git_repository* repo, const fs::path& work, const std::string& rel) {
  // An empty blob id with mode 0 means that there was no file to keep. An empty file still gets a
  // blob with an id, so the two cannot be confused.
  KeptFile k{rel, "", 0};
  struct stat st {};
  const fs::path file = work / rel;
  if (::lstat(file.c_str(), &st) != 0) return k;  // absent
  git_oid oid;
  // lstat does not follow links, so a link is kept as its target text, the way git stores it, and
  // a dangling link can be kept too.
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const std::string target = fs::read_symlink(file, ec).string();
    if (ec) return internal_error("GIT.REBASE.CHECKPOINT.REF_FAILED: " + rel + " (" + ec.message() + ")");
    if (int rc = git_blob_create_from_buffer(&oid, repo, target.data(), target.size()); rc < 0)
      return git_failure("GIT.REBASE.CHECKPOINT.REF_FAILED", rel, last_libgit2_error(rc));
    k.mode = GIT_FILEMODE_LINK;
  } else if (S_ISREG(st.st_mode)) {
    auto bytes = read_file(file);
    if (!bytes) return internal_error("GIT.REBASE.CHECKPOINT.REF_FAILED: cannot read " + rel);
    // The content goes to the object database and the record holds only the id, which write_kept
    // looks up again.
    if (int rc = git_blob_create_from_buffer(&oid, repo, bytes->data(), bytes->size()); rc < 0)
      return git_failure("GIT.REBASE.CHECKPOINT.REF_FAILED", rel, last_libgit2_error(rc));
    // Git tells two kinds of regular file apart, here by the owner's execute bit: 0744 is kept as
    // executable, 0654 as plain.
    k.mode = (st.st_mode & S_IXUSR) ? GIT_FILEMODE_BLOB_EXECUTABLE : GIT_FILEMODE_BLOB;
  } else {
    return k;  // a folder: git's own checks decide what happens to what it holds
  }
  k.blob = oid_hex(oid);
  return k;
}

// Compares the inode change time, which a program cannot set back as it can the modification time.
// An equal stamp counts as changed: for a start at 100 s and 500 ns, 100 s 500 ns and 101 s 0 ns
// are changed, 100 s 499 ns is not.
bool changed_since(const struct stat& st, const BegunRewrite& r) {
  if (st.st_ctim.tv_sec != r.began_seconds) return st.st_ctim.tv_sec > r.began_seconds;
  return st.st_ctim.tv_nsec >= r.began_nanoseconds;
}

// The file as the kept index saw it: the same file, not changed since.
bool matches_entry(const struct stat& st, const git_index_entry& e) {
  // The index stores these fields in 32 bits, so both sides are cut to that width; a size of
  // 4294967301 bytes compares as 5.
  return static_cast<uint32_t>(st.st_mtim.tv_sec) == static_cast<uint32_t>(e.mtime.seconds) &&
         static_cast<uint32_t>(st.st_mtim.tv_nsec) == e.mtime.nanoseconds &&
         static_cast<uint32_t>(st.st_ctim.tv_sec) == static_cast<uint32_t>(e.ctime.seconds) &&
         static_cast<uint32_t>(st.st_ctim.tv_nsec) == e.ctime.nanoseconds &&
         static_cast<uint32_t>(st.st_ino) == e.ino && static_cast<uint32_t>(st.st_size) == e.file_size;
}

// Adds the file paths of the tree that the id leads to, peeling a commit or tag on the way. An id
// that is empty, malformed or not in the repository adds nothing, because the result is only a
// list of candidates.
void add_tree_paths(git_repository* repo, const std::string& commit_id, std::set<std::string>& out) {
  git_oid oid;
  if (git_oid_fromstr(&oid, commit_id.c_str()) < 0) {
    git_error_clear();
    return;
  }
  git_object* raw = nullptr;
  if (git_object_lookup(&raw, repo, &oid, GIT_OBJECT_ANY) < 0) {
    git_error_clear();
    return;
  }
  ObjectPtr object(raw);
  git_object* tree_raw = nullptr;
  if (git_object_peel(&tree_raw, raw, GIT_OBJECT_TREE) < 0) {
    git_error_clear();
    return;
  }
  ObjectPtr tree(tree_raw);
  git_tree_walk(
      reinterpret_cast<git_tree*>(tree_raw), GIT_TREEWALK_PRE,
      [](const char* root, const git_tree_entry* entry, void* payload) {
        // Folders are walked but not listed. root is empty at the top and otherwise ends in "/",
        // so "src/" and "a.cpp" give "src/a.cpp".
        if (git_tree_entry_type(entry) != GIT_OBJECT_TREE)
          static_cast<std::set<std::string>*>(payload)->insert(std::string(root) + git_tree_entry_name(entry));
        return 0;
      },
      &out);
  git_error_clear();
}

// Removes the folders above `file` that are empty now, up to the work tree.
void prune_empty_parents(const fs::path& work, fs::path file) {
  std::error_code ec;
  // The length test is what stops at the work tree, since libgit2 gives that path a final "/" and
  // parent_path does not. With work "/r/" and file "/r/a/b", "/r/a" is longer than "/r/" and may
  // go, then "/r" is shorter and ends the loop.
  for (fs::path dir = file.parent_path(); dir != work && dir.string().size() > work.string().size();
       dir = dir.parent_path()) {
    if (!fs::is_empty(dir, ec) || ec) return;
    fs::remove(dir, ec);
  }
}

Result<> write_kept(git_repository* repo, const fs::path& work, const KeptFile& k) {
  const fs::path file = work / k.path;
  std::error_code ec;
  // What stands there goes first, so that a file can replace a link and a link a file;
  // create_symlink fails on a name that exists. A folder is left alone.
  if (fs::is_symlink(fs::symlink_status(file, ec)) || fs::is_regular_file(fs::symlink_status(file, ec)))
    fs::remove(file, ec);
  // No file was kept under this path, so removing what the operation put there is the whole undo
  // for it.
  if (k.blob.empty()) {
    prune_empty_parents(work, file);
    return success();
  }
  git_oid oid;
  git_blob* raw = nullptr;
  if (git_oid_fromstr(&oid, k.blob.c_str()) < 0 || git_blob_lookup(&raw, repo, &oid) < 0)
    return git_failure("GIT.REBASE.CHECKPOINT.UNDO_FAILED", k.path, last_libgit2_error(-1));
  BlobPtr blob(raw);
  // Built with the size, as a blob may hold NUL bytes.
  std::string bytes(static_cast<const char*>(git_blob_rawcontent(raw)), git_blob_rawsize(raw));
  fs::create_directories(file.parent_path(), ec);
  if (k.mode == GIT_FILEMODE_LINK) {
    fs::create_symlink(bytes, file, ec);
    if (ec) return internal_error("GIT.REBASE.CHECKPOINT.UNDO_FAILED: " + k.path + " (" + ec.message() + ")");
    return success();
  }
  if (auto written = write_file_atomic(file, bytes, k.mode == GIT_FILEMODE_BLOB_EXECUTABLE ? 0755 : 0644); !written)
    return internal_error("GIT.REBASE.CHECKPOINT.UNDO_FAILED: " + k.path + " (" + written.error().message + ")");
  return success();
}

// The restore point the operation had begun ("before" without "after" at the same commit).
void drop_unfinished_restore_points(git_repository* repo, const std::string& before) {
  git_reference_iterator* raw = nullptr;
  if (git_reference_iterator_glob_new(&raw, repo, "refs/ostrel/*") < 0) {
    git_error_clear();
    return;
  }
  std::set<std::string> names;
  // Names are only collected while the iterator runs; the deleting waits until it is freed and
  // until each "/after" has been seen, whatever the order.
  std::vector<std::string> befores;
  git_reference* ref = nullptr;
  while (git_reference_next(&ref, raw) == 0) {
    ReferencePtr owned(ref);
    std::string name = git_reference_name(ref);
    names.insert(name);
    const git_oid* id = git_reference_target(ref);
    // git_reference_target gives null for a symbolic reference, which is passed over.
    if (id && name.ends_with("/before") && oid_hex(*id) == before) befores.push_back(name);
  }
  git_error_clear();
  git_reference_iterator_free(raw);
  // "/before" has 7 characters: "refs/ostrel/x/before" is cut to "refs/ostrel/x" and kept if
  // "refs/ostrel/x/after" exists.
  for (const auto& b : befores)
    if (!names.count(b.substr(0, b.size() - 7) + "/after")) delete_ref_if_exists(repo, b);
}

}  // namespace

// Peels, so that an annotated tag gives the commit it points to. The answer is empty when the
// revision does not resolve to a commit; begin leaves empty targets out.
std::string commit_id_of(git_repository* repo, const std::string& revision) {
  git_object* raw = nullptr;
  if (git_revparse_single(&raw, repo, revision.c_str()) < 0) {
    git_error_clear();
    return {};
  }
  ObjectPtr object(raw);
  git_object* peeled = nullptr;
  if (git_object_peel(&peeled, raw, GIT_OBJECT_COMMIT) < 0) {
    git_error_clear();
    return {};
  }
  ObjectPtr commit(peeled);
  return oid_hex(*git_object_id(peeled));
}

// Wording for messages and the reflog only. The record keeps the operation's own word, which
// begun_rewrite_unfinished and the restart code compare.
std::string rewrite_label(std::string_view operation) {
  if (operation == "cherry_pick") return "cherry-pick";
  if (operation == "stash_pop") return "stash pop";
  if (operation == "reset") return "hard reset";
  return std::string(operation);
}

// Must run before the operation's first write, and the result must live until its last one. The
// object keeps a pointer to ctx, so ctx has to outlive it.
Result<RewriteUnderWay> RewriteUnderWay::begin(const ServiceContext& ctx, git_repository* repo,
                                               std::string_view repo_id, std::string operation,
                                               std::vector<std::string> targets,
                                               const std::vector<std::string>& keep_paths) {
  auto record_file = begun_file(ctx, repo_id, kRecordExtension);
  auto index_copy = begun_file(ctx, repo_id, kIndexExtension);
  if (!record_file || !index_copy)
    return internal_error("GIT.REBASE.CHECKPOINT.REF_FAILED: no place to record the operation");
  BegunRewrite r;
  // First of all: whatever the operation writes from here on is stamped at or after this.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  // The coarse clock is the one Linux commonly stamps files with. A finer clock could read
  // slightly ahead of the stamp of a write that follows, and changed_since would then miss that
  // write.
  r.began_seconds = now.tv_sec;
  r.began_nanoseconds = now.tv_nsec;
  r.operation = std::move(operation);
  for (auto& t : targets)
    if (!t.empty()) r.targets.push_back(std::move(t));
  git_reference* head = nullptr;
  // HEAD is looked up without following it: on a branch head_ref gets its full name, on a detached
  // HEAD it stays empty. before_commit below is the resolved commit, and stays empty on a branch
  // without commits.
  if (git_reference_lookup(&head, repo, "HEAD") == 0) {
    ReferencePtr owned(head);
    if (git_reference_type(head) == GIT_REFERENCE_SYMBOLIC) r.head_ref = git_reference_symbolic_target(head);
  }
  git_error_clear();
  git_oid oid;
  if (git_reference_name_to_id(&oid, repo, "HEAD") == 0) r.before_commit = oid_hex(oid);
  git_error_clear();
  std::error_code ec;
  fs::create_directories(record_file->parent_path(), ec);
  const fs::path index = index_file_of(repo);
  r.has_index = fs::exists(index, ec);
  if (r.has_index) {
    // A whole copy keeps the stat data of each entry, which matches_entry needs later, as well as
    // staged changes.
    fs::copy_file(index, *index_copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return internal_error("GIT.REBASE.CHECKPOINT.REF_FAILED: cannot keep the index (" + ec.message() + ")");
  }
  if (const char* work = git_repository_workdir(repo)) {
    for (const auto& p : keep_paths) {
      auto kept = keep_file(repo, work, p);
      if (!kept.ok()) {
        fs::remove(*index_copy, ec);
        return kept.error();
      }
      r.kept.push_back(std::move(*kept));
    }
  }
  // The record is written last and atomically, so one that can be read has its index copy and
  // blobs in place. When this fails the copy is removed and the operation must not start.
  if (auto written = write_file_atomic(*record_file, to_json(r).dump(), 0600); !written) {
    fs::remove(*index_copy, ec);
    return internal_error("GIT.REBASE.CHECKPOINT.REF_FAILED: cannot record the operation (" + written.error().message +
                          ")");
  }
  return RewriteUnderWay(&ctx, std::string(repo_id));
}

RewriteUnderWay::~RewriteUnderWay() {
  // Runs when the operation returns, whether it succeeded or failed. A killed process does not get
  // here, which is why its record remains.
  if (ctx_) drop_begun_rewrite(*ctx_, repo_id_);
}

std::optional<BegunRewrite> load_begun_rewrite(const ServiceContext& ctx, std::string_view repo_id) {
  auto file = begun_file(ctx, repo_id, kRecordExtension);
  if (!file) return std::nullopt;
  auto text = read_file(*file);
  if (!text) return std::nullopt;
  auto j = ostrel::json::parse_limited(*text);
  // Text that does not parse counts as no record, just like a missing file.
  if (!j.ok() || !j->is_object()) return std::nullopt;
  return from_json(*j);
}

void drop_begun_rewrite(const ServiceContext& ctx, std::string_view repo_id) {
  std::error_code ec;
  // The record first: without it the copies mean nothing.
  if (auto file = begun_file(ctx, repo_id, kRecordExtension)) fs::remove(*file, ec);
  if (auto file = begun_file(ctx, repo_id, kIndexExtension)) fs::remove(*file, ec);
}

// Goes from the surest sign to the weakest: a lock left behind, git's own state, the stash list,
// then HEAD against the record.
bool begun_rewrite_unfinished(git_repository* repo, const BegunRewrite& r) {
  const fs::path git_dir = git_repository_path(repo);
  std::error_code ec;
  if (fs::exists(git_dir / "index.lock", ec)) return true;
  const int state = git_repository_state(repo);
  // A merge state alone proves nothing, because it can remain beside a commit already made. HEAD
  // decides that case further down.
  if (state != GIT_REPOSITORY_STATE_NONE && state != GIT_REPOSITORY_STATE_MERGE) return true;
  if (r.operation == "stash_pop") {
    // Applying a stash does not move HEAD, so the stash entry is the sign: the first target is its
    // id, and the pop is unfinished while that entry is still listed.
    if (r.targets.empty()) return false;
    bool listed = false;
    struct Look {
      const std::string* id;
      bool* listed;
    } look{&r.targets.front(), &listed};
    git_stash_foreach(
        repo,
        [](size_t, const char*, const git_oid* id, void* payload) {
          auto* l = static_cast<Look*>(payload);
          if (oid_hex(*id) == *l->id) *l->listed = true;
          return 0;
        },
        &look);
    git_error_clear();
    return listed;
  }
  std::string head_ref;
  git_reference* head = nullptr;
  if (git_reference_lookup(&head, repo, "HEAD") == 0) {
    ReferencePtr owned(head);
    if (git_reference_type(head) == GIT_REFERENCE_SYMBOLIC) head_ref = git_reference_symbolic_target(head);
  }
  git_error_clear();
  git_oid oid;
  std::string now;
  if (git_reference_name_to_id(&oid, repo, "HEAD") == 0) now = oid_hex(oid);
  git_error_clear();
  // HEAD moved: git got to its end (a merge's state left beside its commit is git's clean-up missed).
  if (head_ref != r.head_ref || now != r.before_commit) return false;
  // HEAD has not moved but a merge is in progress, so its commit was not made.
  if (state != GIT_REPOSITORY_STATE_NONE) return true;
  // With HEAD still at A, a target B means there was work to do and it did not end. If each target
  // is A itself, or there are none, nothing is left to undo.
  for (const auto& t : r.targets)
    if (t != r.before_commit) return true;
  return false;
}

// Returns the number of files deleted, checked out and written from blobs: 2, 3 and 1 give 6. The
// record is dropped only near the end, so after an earlier error return it can still be loaded.
Result<std::size_t> undo_interrupted_rewrite(ServiceContext& ctx, const fs::path& path, std::string_view repo_id) {
  const std::string code = "GIT.REBASE.CHECKPOINT.UNDO_FAILED";
  auto record = load_begun_rewrite(ctx, repo_id);
  if (!record) return failed_precondition("No interrupted operation is left to undo.");
  auto opened = open_repository_or_fail(path);
  if (!opened) return std::move(opened).error();
  git_repository* repo = opened->get();
  const char* work_dir = git_repository_workdir(repo);
  if (!work_dir) return failed_precondition("The repository has no working tree.");
  const fs::path work = work_dir;
  const fs::path git_dir = git_repository_path(repo);
  auto index_copy = begun_file(ctx, repo_id, kIndexExtension);
  std::optional<std::string> saved_bytes;
  if (record->has_index) {
    if (index_copy) saved_bytes = read_file(*index_copy);
    // Going on without the copy would leave saved_paths empty, and tracked files written since the
    // start would then be taken for new ones and deleted.
    if (!saved_bytes) return internal_error(code + ": the kept index is missing");
  }

  // The paths the kept index holds, and their entries as it saw them.
  std::set<std::string> kept_paths;
  for (const auto& k : record->kept) kept_paths.insert(k.path);
  std::set<std::string> saved_paths;
  std::vector<std::string> restore;
  if (saved_bytes) {
    git_index* raw = nullptr;
    if (int rc = git_index_open(&raw, index_copy->c_str()); rc < 0)
      return git_failure(code, index_copy->string(), last_libgit2_error(rc));
    IndexPtr saved(raw);
    for (std::size_t i = 0, n = git_index_entrycount(saved.get()); i < n; ++i) {
      const git_index_entry* e = git_index_get_byindex(saved.get(), i);
      saved_paths.insert(e->path);
      // Conflict stages have no single content to check out, a submodule entry has no blob, and
      // the kept files are written from their own blobs. Their paths are in saved_paths all the
      // same, so none is deleted as new.
      if (GIT_INDEX_ENTRY_STAGE(e) != 0 || e->mode == GIT_FILEMODE_COMMIT || kept_paths.count(e->path)) continue;
      struct stat st {};
      // A file edited before the operation and not touched by it has an older change time and
      // stays as it is. A missing file fails lstat and is restored.
      if (::lstat((work / e->path).c_str(), &st) == 0 && (matches_entry(st, *e) || !changed_since(st, *record)))
        continue;  // not written since the operation began
      restore.emplace_back(e->path);
    }
  }

  // What the operation may have created: paths of its targets, of HEAD now and of the index now.
  std::set<std::string> created;
  // These sets only name candidates; a file is deleted below only if its change time also puts it
  // after the start.
  for (const auto& t : record->targets) add_tree_paths(repo, t, created);
  if (git_oid oid; git_reference_name_to_id(&oid, repo, "HEAD") == 0) add_tree_paths(repo, oid_hex(oid), created);
  git_error_clear();
  if (git_index* raw = nullptr; git_index_open(&raw, index_file_of(repo).c_str()) == 0) {
    IndexPtr now(raw);
    for (std::size_t i = 0, n = git_index_entrycount(now.get()); i < n; ++i)
      created.insert(git_index_get_byindex(now.get(), i)->path);
  }
  git_error_clear();

  // git's state of the killed operation, and the index lock its git left.
  std::error_code ec;
  // First step that changes the repository. The error returns above leave it just as the killed
  // operation did.
  for (const char* f : {"MERGE_HEAD", "MERGE_MSG", "MERGE_MODE", "AUTO_MERGE", "CHERRY_PICK_HEAD", "REVERT_HEAD"})
    fs::remove(git_dir / f, ec);
  for (const char* d : {"rebase-merge", "rebase-apply", "sequencer"}) fs::remove_all(git_dir / d, ec);
  fs::remove(git_dir / "index.lock", ec);

  std::size_t put_back = 0;
  // Deleting comes before restoring, to clear the way: if the operation replaced file "a" by
  // "a/b", removing "a/b" and its empty folder lets "a" be written again.
  for (const auto& p : created) {
    if (saved_paths.count(p) || kept_paths.count(p)) continue;
    const fs::path file = work / p;
    struct stat st {};
    // An untracked file that was there before the start and was not written since is kept, even if
    // a target has the same path.
    if (::lstat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || !changed_since(st, *record)) continue;
    fs::remove(file, ec);
    prune_empty_parents(work, file);
    ++put_back;
  }
  if (!restore.empty()) {
    // git writes them from a scratch copy of the kept index, with the repository's filters.
    const fs::path scratch = git_dir / "ostrel-undo.index";
    fs::copy_file(*index_copy, scratch, fs::copy_options::overwrite_existing, ec);
    if (ec) return internal_error(code + ": " + scratch.string() + " (" + ec.message() + ")");
    std::string input;
    // With -z git splits the list at NUL, so a path may hold spaces or line breaks.
    for (const auto& p : restore) input += p + '\0';
    GitRun run;
    run.args = {"checkout-index", "-f", "-z", "--stdin"};
    run.cwd = path;
    run.input = std::move(input);
    run.env.emplace_back("GIT_INDEX_FILE", scratch.string());
    GitResult r = run_git(ctx, run);
    // Removed before the result is looked at, so a failed run leaves no scratch index either.
    fs::remove(scratch, ec);
    if (!r.ok()) return internal_error(code + ": " + r.error);
    put_back += restore.size();
  }
  for (const auto& k : record->kept) {
    // Written from raw bytes after the checkout, so local edits come back without passing through
    // git's filters.
    if (auto st = write_kept(repo, work, k); !st.ok()) return st.error();
    ++put_back;
  }

  // HEAD and its branch as they were.
  git_oid before;
  if (!record->before_commit.empty() && git_oid_fromstr(&before, record->before_commit.c_str()) == 0) {
    const std::string log = "ostrel undo interrupted " + rewrite_label(record->operation);
    // The branch is set before HEAD is pointed at it. With no recorded branch, HEAD was detached
    // and is detached again at the old commit.
    if (!record->head_ref.empty()) {
      if (auto st = write_named_ref(repo, record->head_ref, before, log); !st.ok()) return st.error();
      if (int rc = git_repository_set_head(repo, record->head_ref.c_str()); rc < 0)
        return git_failure(code, record->head_ref, last_libgit2_error(rc));
    } else if (int rc = git_repository_set_head_detached(repo, &before); rc < 0) {
      return git_failure(code, record->before_commit, last_libgit2_error(rc));
    }
  }
  git_error_clear();
  if (saved_bytes) {
    auto install = IndexInstall::prepare(repo, *saved_bytes);
    if (!install.ok()) return install.error();
    if (auto st = install->commit(); !st.ok()) return st.error();
  } else {
    // There was no index before the operation, so one that exists now came later.
    fs::remove(index_file_of(repo), ec);
  }
  if (!record->before_commit.empty()) drop_unfinished_restore_points(repo, record->before_commit);
  drop_begun_rewrite(ctx, repo_id);
  status::invalidate_status(ctx, repo_id);
  // Files, HEAD and index are back by now, so a failed refresh is only logged and the undo still
  // counts as done.
  if (auto st = history::refresh_repo_ref_state(ctx, path, repo_id, code); !st.ok())
    spdlog::warn("Failed to refresh ref state after undoing an interrupted operation: {}", st.error().message);
  spdlog::info("Undid an interrupted {} repo={} files={}", record->operation, path.string(), put_back);
  return put_back;
}

}  // namespace ostrel::git_core::restore
