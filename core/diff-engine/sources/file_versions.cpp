/*
 * Loads the old and the new text of one file for the semantic diff. load_semantic_sources picks a
 * pair of places from the two refs, and one reader for each place (revision, index, working tree)
 * returns text or an error. A file that is absent from a place gives empty text, so an added or
 * deleted file is compared with nothing. Binary content is an error, and bytes that are not UTF-8
 * are replaced. libgit2 objects go into owning handles right after they are obtained, so early
 * returns release them.
 */
#include "sources/file_versions.h"

#include <filesystem>

#include "ostrel/common/tree_file.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/handles.h"

namespace ostrel::diff_engine::sources {

namespace {

// Accepted as a new_ref only; it is compared as a plain string and is not passed to libgit2 as a
// revision.
constexpr std::string_view kIndexRef = ":INDEX:";

// Judges the path by its text alone. "a/../b" is refused although it would end inside, while
// "a..b" passes because only a whole component equal to ".." counts.
bool stays_inside(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  for (const auto& part : std::filesystem::path(path)) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

TextOrError blob_to_string(git_blob* blob) {
  if (git_blob_is_binary(blob)) return failed_precondition("Binary file");
  const auto* data = static_cast<const char*>(git_blob_rawcontent(blob));
  // The length is passed along because blob content is raw bytes with a size, not a C string.
  return lossy_utf8(std::string_view(data, static_cast<std::size_t>(git_blob_rawsize(blob))));
}

TextOrError get_revision_content(git_repository* repo, const std::string& revision, const std::string& path) {
  git_object* obj = nullptr;
  if (git_revparse_single(&obj, repo, revision.c_str()) != 0) {
    return invalid_argument("Invalid revision: " + revision);
  }
  git::ObjectPtr object(obj);
  git_object* peeled = nullptr;
  // Follows a tag or commit down to its tree, which is what makes the cast to git_tree below
  // valid. A revision that names a blob fails here.
  if (git_object_peel(&peeled, object.get(), GIT_OBJECT_TREE) != 0) {
    return invalid_argument("Revision does not resolve to a tree: " + revision);
  }
  git::TreePtr tree(reinterpret_cast<git_tree*>(peeled));
  git_tree_entry* e = nullptr;
  const int rc = git_tree_entry_bypath(&e, tree.get(), path.c_str());
  if (rc == GIT_ENOTFOUND) return std::string();
  if (rc != 0) return internal_error("Path lookup failed for " + path);
  git::TreeEntryPtr entry(e);
  git_object* target = nullptr;
  if (git_tree_entry_to_object(&target, repo, entry.get()) != 0) { return internal_error("Object lookup failed"); }
  git::ObjectPtr target_object(target);
  // A path that names a folder resolves to a tree and ends here.
  if (git_object_type(target) != GIT_OBJECT_BLOB) return failed_precondition("Not a blob");
  return blob_to_string(reinterpret_cast<git_blob*>(target));
}

TextOrError get_index_content(git_repository* repo, const std::string& path) {
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) != 0) return internal_error("Failed to read repository index");
  git::IndexPtr index(raw);
  // Stage 0 is the merged entry. A file in conflict has only higher stages, so it counts as absent
  // and gives empty text. The entry belongs to the index, so `index` must live until its id has
  // been used.
  const git_index_entry* entry = git_index_get_bypath(index.get(), path.c_str(), 0);
  if (entry == nullptr) return std::string();
  git_blob* b = nullptr;
  if (git_blob_lookup(&b, repo, &entry->id) != 0) return internal_error("Failed to read index blob");
  git::BlobPtr blob(b);
  return blob_to_string(blob.get());
}

TextOrError get_workdir_content(git_repository* repo, const std::string& path, std::size_t size_limit) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr) return failed_precondition("Bare repositories do not support workdir semantic diffs");
  const std::string full = (std::filesystem::path(workdir) / path).string();
  const std::string unreadable = "Failed to read workdir file " + full;
  // Checked before anything is read; `full` has served only for the message so far.
  if (!stays_inside(path)) return invalid_argument(unreadable);
  // The entry as git records it: a link's own text, and nothing for a path beyond a link, which
  // git does not see either (so a committed link to a folder never shows what lies outside).
  auto entry = read_tree_entry(workdir, path, size_limit);
  if (!entry) {
    const Error& error = entry.error();
    if (error.code == ErrorCode::kNotFound) return std::string();
    if (error.code == ErrorCode::kResourceExhausted)
      return Error{ErrorCode::kResourceExhausted, "File too large: " + full};
    return Error{error.code, unreadable};
  }
  // Searches the whole content for a zero byte, while libgit2's test for blobs looks only at the
  // beginning.
  if (entry->bytes.find('\0') != std::string::npos) return failed_precondition("Binary file");
  return lossy_utf8(entry->bytes);
}

// With new_ref ":INDEX:" the pair is old_ref, or HEAD when old_ref is empty, against the index.
// Otherwise an empty old_ref means index against working tree, and an empty new_ref means old_ref
// against working tree. Two names such as "HEAD~1" and "HEAD" compare two revisions. The index
// marker must be tested first, or it would be looked up as a revision.
Result<std::pair<std::string, std::string>> load_semantic_sources(git_repository* repo, const std::string& old_ref,
                                                                  const std::string& new_ref, const std::string& path,
                                                                  std::size_t size_limit) {
  TextOrError old_text = std::string();
  TextOrError new_text = std::string();
  if (new_ref == kIndexRef) {
    if (old_ref.empty()) {
      git_reference* head = nullptr;
      const int rc = git_repository_head(&head, repo);
      git::ReferencePtr head_ref(head);
      // Only a HEAD that points at a commit has a version; an unborn branch gives none.
      if (rc == 0) {
        git_object* commit = nullptr;
        // Peels only to test that a commit exists; the object is freed at once and the text is
        // read through "HEAD". Otherwise old_text stays empty, so a staged file in a new
        // repository appears as added.
        if (git_reference_peel(&commit, head, GIT_OBJECT_COMMIT) == 0) {
          git_object_free(commit);
          old_text = get_revision_content(repo, "HEAD", path);
        }
      }
    } else {
      old_text = get_revision_content(repo, old_ref, path);
    }
    if (!old_text) return std::move(old_text).error();
    new_text = get_index_content(repo, path);
  } else if (old_ref.empty()) {
    old_text = get_index_content(repo, path);
    if (!old_text) return std::move(old_text).error();
    new_text = get_workdir_content(repo, path, size_limit);
  } else if (new_ref.empty()) {
    old_text = get_revision_content(repo, old_ref, path);
    if (!old_text) return std::move(old_text).error();
    new_text = get_workdir_content(repo, path, size_limit);
  } else {
    old_text = get_revision_content(repo, old_ref, path);
    if (!old_text) return std::move(old_text).error();
    new_text = get_revision_content(repo, new_ref, path);
  }
  if (!new_text) return std::move(new_text).error();
  return std::make_pair(std::move(*old_text), std::move(*new_text));
}

}  // namespace ostrel::diff_engine::sources
