#include "staging/direct_diff.h"

#include <sys/stat.h>

#include <cstring>

#include "base/libgit2.h"
#include "ostrel/common/tree_file.h"

namespace ostrel::git_core::staging {
namespace {

using ConfigEntryPtr = GitPtr<git_config_entry, git_config_entry_free>;

// Larger files are left to git, which also decides by core.bigFileThreshold.
constexpr std::size_t kMaxBytes = 64u << 20;
// git calls a version binary when a NUL byte is among its first 8000 bytes.
constexpr std::size_t kBinaryProbeBytes = 8000;

// Names git prints as they are: anything else it may quote (core.quotePath, spaces, escapes).
bool plain_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  for (unsigned char c : path) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              std::strchr("-_.+/@=,~%", c) != nullptr;
    if (!ok || c == '\0') return false;
  }
  return true;
}

bool looks_binary(const char* data, std::size_t size) {
  return std::memchr(data, '\0', std::min(size, kBinaryProbeBytes)) != nullptr;
}

// Configuration under which git would change the bytes or the text judgement of a file.
bool config_changes_content(git_repository* repo) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) < 0) {
    git_error_clear();
    return true;
  }
  ConfigPtr cfg(raw);
  git_config_entry* e = nullptr;
  if (git_config_get_entry(&e, cfg.get(), "core.autocrlf") == 0) {
    ConfigEntryPtr owned(e);
    int on = 1;
    if (git_config_parse_bool(&on, e->value) < 0 || on) {
      git_error_clear();
      return true;
    }
  } else {
    git_error_clear();
  }
  if (git_config_get_entry(&e, cfg.get(), "core.bigFileThreshold") == 0) {
    git_config_entry_free(e);
    return true;
  }
  git_error_clear();
  return false;
}

// Attributes that make git convert the file on its way in, or read it through a diff driver.
bool attributes_apply(git_repository* repo, const std::string& path) {
  const char* names[] = {"diff", "filter", "text", "eol", "crlf", "ident", "working-tree-encoding"};
  constexpr std::size_t n = sizeof names / sizeof names[0];
  const char* values[n] = {};
  if (git_attr_get_many(values, repo, GIT_ATTR_CHECK_FILE_THEN_INDEX, path.c_str(), n, names) < 0) {
    git_error_clear();
    return true;
  }
  for (const char* v : values)
    if (git_attr_value(v) != GIT_ATTR_VALUE_UNSPECIFIED) return true;
  return false;
}

bool plain_mode(std::uint32_t mode) { return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE; }

// git's text of the patch, written as the diff runs: the file header, then every hunk with its
// lines (a git_patch would first keep every line apart).
struct PatchText {
  std::string out;
  bool failed = false;

  // No "index" line: git apply reads it only for binary patches and three-way merges, and the
  // working copy's object id would cost a hash of the whole file.
  explicit PatchText(const std::string& path)
      : out("diff --git a/" + path + " b/" + path + "\n--- a/" + path + "\n+++ b/" + path + "\n") {}

  static int on_binary(const git_diff_delta*, const git_diff_binary*, void* self) {
    static_cast<PatchText*>(self)->failed = true;
    return 0;
  }
  static int on_hunk(const git_diff_delta*, const git_diff_hunk* hunk, void* self) {
    static_cast<PatchText*>(self)->out.append(hunk->header, hunk->header_len);
    return 0;
  }
  static int on_line(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* raw) {
    auto* self = static_cast<PatchText*>(raw);
    switch (line->origin) {
      case GIT_DIFF_LINE_CONTEXT:
      case GIT_DIFF_LINE_ADDITION:
      case GIT_DIFF_LINE_DELETION: self->out.push_back(line->origin); break;
      case GIT_DIFF_LINE_CONTEXT_EOFNL:
      case GIT_DIFF_LINE_ADD_EOFNL:
      case GIT_DIFF_LINE_DEL_EOFNL: break;  // the content is the marker line itself, with the line feed before it
      default: self->failed = true; return 0;
    }
    self->out.append(line->content, line->content_len);
    return 0;
  }
  std::optional<std::string> take(int rc) {
    if (rc < 0) git_error_clear();
    if (rc < 0 || failed) return std::nullopt;
    return std::move(out);
  }
};

git_diff_options hunk_options() {
  git_diff_options opts;
  git_diff_options_init(&opts, GIT_DIFF_OPTIONS_VERSION);
  // Myers without the indent heuristic, three lines of context, no joining of nearby hunks; the
  // text judgement was made above as git makes it.
  opts.flags = GIT_DIFF_FORCE_TEXT;
  opts.context_lines = 3;
  opts.interhunk_lines = 0;
  return opts;
}

}  // namespace

std::optional<std::string> direct_hunk_diff(const std::filesystem::path& workdir, std::string_view rel, bool cached,
                                            git_oid* base) {
  if (!plain_path(rel)) return std::nullopt;
  const std::string path(rel);
  auto repo = open_repository(workdir);
  if (!repo || git_repository_is_bare(repo->get())) return std::nullopt;
  git_repository* r = repo->get();
  git_index* raw_index = nullptr;
  // Index forms libgit2 cannot read (v4, split, sparse) are git's to diff.
  if (git_repository_index(&raw_index, r) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  IndexPtr index(raw_index);
  const git_index_entry* entry = git_index_get_bypath(index.get(), path.c_str(), 0);
  if (entry == nullptr || !plain_mode(entry->mode)) return std::nullopt;
  // Intent-to-add, skip-worktree and assume-unchanged entries each change what git compares.
  if ((entry->flags_extended & (GIT_INDEX_ENTRY_INTENT_TO_ADD | GIT_INDEX_ENTRY_SKIP_WORKTREE)) != 0 ||
      (entry->flags & GIT_INDEX_ENTRY_VALID) != 0)
    return std::nullopt;
  if (config_changes_content(r) || attributes_apply(r, path)) return std::nullopt;
  const git_oid index_id = entry->id;
  const std::uint32_t mode = entry->mode;

  git_diff_options opts = hunk_options();
  if (cached) {
    git_object* raw_tree = nullptr;
    if (git_revparse_single(&raw_tree, r, "HEAD^{tree}") < 0) {
      git_error_clear();
      return std::nullopt;
    }
    ObjectPtr tree(raw_tree);
    git_tree_entry* raw_te = nullptr;
    if (git_tree_entry_bypath(&raw_te, reinterpret_cast<git_tree*>(raw_tree), path.c_str()) < 0) {
      git_error_clear();
      return std::nullopt;
    }
    TreeEntryPtr te(raw_te);
    if (git_tree_entry_filemode(te.get()) != static_cast<git_filemode_t>(mode)) return std::nullopt;
    const git_oid head_id = *git_tree_entry_id(te.get());
    if (git_oid_equal(&head_id, &index_id)) return std::string();
    git_blob *raw_old = nullptr, *raw_new = nullptr;
    if (git_blob_lookup(&raw_old, r, &head_id) < 0 || git_blob_lookup(&raw_new, r, &index_id) < 0) {
      git_blob_free(raw_old);
      git_error_clear();
      return std::nullopt;
    }
    BlobPtr old_blob(raw_old), new_blob(raw_new);
    for (git_blob* b : {raw_old, raw_new})
      if (static_cast<std::size_t>(git_blob_rawsize(b)) > kMaxBytes ||
          looks_binary(static_cast<const char*>(git_blob_rawcontent(b)), static_cast<std::size_t>(git_blob_rawsize(b))))
        return std::nullopt;
    PatchText text(path);
    return text.take(git_diff_blobs(raw_old, path.c_str(), raw_new, path.c_str(), &opts, nullptr, &PatchText::on_binary,
                                    &PatchText::on_hunk, &PatchText::on_line, &text));
  }

  // The working copy: a regular file (no link followed) whose executable bit matches the entry,
  // in the repository's working directory (core.worktree may put it away from `workdir`).
  const std::filesystem::path tree(git_repository_workdir(r));
  struct stat st {};
  if (::lstat((tree / path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const std::uint32_t work_mode = (st.st_mode & S_IXUSR) ? GIT_FILEMODE_BLOB_EXECUTABLE : GIT_FILEMODE_BLOB;
  if (work_mode != mode) return std::nullopt;
  auto content = read_tree_file(tree, path, kMaxBytes);
  if (!content) return std::nullopt;
  git_blob* raw_old = nullptr;
  if (git_blob_lookup(&raw_old, r, &index_id) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  BlobPtr old_blob(raw_old);
  if (base) *base = index_id;
  const auto* old_data = static_cast<const char*>(git_blob_rawcontent(raw_old));
  const auto old_size = static_cast<std::size_t>(git_blob_rawsize(raw_old));
  if (old_size > kMaxBytes || looks_binary(old_data, old_size) || looks_binary(content->data(), content->size()))
    return std::nullopt;
  if (old_size == content->size() && std::memcmp(old_data, content->data(), old_size) == 0) return std::string();
  PatchText text(path);
  return text.take(git_diff_blob_to_buffer(raw_old, path.c_str(), content->data(), content->size(), path.c_str(), &opts,
                                           nullptr, &PatchText::on_binary, &PatchText::on_hunk, &PatchText::on_line,
                                           &text));
}

}  // namespace ostrel::git_core::staging
