#include "history/reflog.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

#include "base/text.h"
#include "base/libgit2.h"
#include "base/errors.h"
#include "ostrel/common/utf8.h"

namespace ostrel::git_core::history {
namespace {

using OdbPtr = GitPtr<git_odb, git_odb_free>;
using OdbObjPtr = GitPtr<git_odb_object, git_odb_object_free>;
using ReflogPtr = GitPtr<git_reflog, git_reflog_free>;
std::string reflog_author(const git_signature* sig) {
  const char* name = sig ? sig->name : nullptr;
  const char* email = sig ? sig->email : nullptr;
  bool has_name = name != nullptr;
  bool has_email = email != nullptr && *email != '\0';
  if (has_name && has_email) return std::string(name) + " <" + email + ">";
  if (has_name) return name;
  if (email) return email;
  return "Unknown";
}

// The tag message without its signature block: git cuts at the last line that opens one.
std::string_view strip_tag_signature(std::string_view msg) {
  static constexpr std::string_view kHeads[] = {"-----BEGIN PGP SIGNATURE-----", "-----BEGIN PGP MESSAGE-----",
                                                "-----BEGIN SIGNED MESSAGE-----", "-----BEGIN SSH SIGNATURE-----"};
  std::size_t cut = msg.size();
  std::size_t pos = 0;
  while (pos < msg.size()) {
    std::string_view rest = msg.substr(pos);
    for (std::string_view head : kHeads)
      if (rest.starts_with(head)) cut = pos;
    std::size_t nl = rest.find('\n');
    if (nl == std::string_view::npos) break;
    pos += nl + 1;
  }
  return msg.substr(0, cut);
}

}  // namespace

const char* object_type_name(git_object_t type) {
  switch (type) {
    case GIT_OBJECT_COMMIT: return "commit";
    case GIT_OBJECT_TREE: return "tree";
    case GIT_OBJECT_BLOB: return "blob";
    case GIT_OBJECT_TAG: return "tag";
    default: return "unknown";
  }
}

int collect_stashes(git_repository* repo, std::vector<StashRecord>& out) {
  auto cb = [](size_t, const char* message, const git_oid* id, void* payload) -> int {
    static_cast<std::vector<StashRecord>*>(payload)->push_back({oid_hex(id), message ? message : ""});
    return 0;
  };
  return git_stash_foreach(repo, cb, &out);
}

int current_stash_oid(const std::filesystem::path& repo_path, std::optional<std::string>& out) {
  out.reset();
  Libgit2Error err;
  auto repo = open_repository(repo_path, &err);
  if (!repo) return err.code < 0 ? err.code : GIT_ERROR;
  git_reference* ref = nullptr;
  if (git_reference_lookup(&ref, repo->get(), "refs/stash") == 0) {
    ReferencePtr owned(ref);
    if (const git_oid* id = git_reference_target(ref)) out = oid_hex(id);
  }
  git_error_clear();
  return 0;
}

int collect_reflog(git_repository* repo, const std::string& ref_name, uint32_t limit,
                   std::vector<gitclient::v1::ReflogEntry>& out) {
  std::string name(trim_unicode(ref_name));
  if (name.empty()) name = "HEAD";
  git_reflog* raw = nullptr;
  int rc = git_reflog_read(&raw, repo, name.c_str());
  if (rc == GIT_ENOTFOUND) {
    git_error_clear();
    return 0;
  }
  if (rc < 0) return rc;
  ReflogPtr log(raw);
  size_t count = git_reflog_entrycount(raw);
  if (limit != 0 && limit < count) count = limit;
  for (size_t i = 0; i < count; ++i) {
    const git_reflog_entry* e = git_reflog_entry_byindex(raw, i);
    if (!e) break;
    gitclient::v1::ReflogEntry r;
    r.set_index(static_cast<uint32_t>(i));
    r.set_ref_name(name);
    r.set_old_commit(oid_hex(git_reflog_entry_id_old(e)));
    r.set_new_commit(oid_hex(git_reflog_entry_id_new(e)));
    const char* msg = git_reflog_entry_message(e);
    r.set_message(msg ? lossy_utf8(trim_unicode(msg)) : std::string());
    const git_signature* sig = git_reflog_entry_committer(e);
    r.set_author(lossy_utf8(reflog_author(sig)));
    r.set_timestamp(sig ? static_cast<int64_t>(sig->when.time) : 0);
    out.push_back(std::move(r));
  }
  return 0;
}

int collect_tag_details(git_repository* repo, std::vector<TagDetails>& out) {
  spdlog::debug("Collecting tag details in {}", git_repository_path(repo));
  std::vector<std::string> names;
  auto cb = [](const char* name, git_oid*, void* payload) -> int {
    if (is_valid_utf8(name)) {
      spdlog::debug("Discovered tag ref {}", name);
      static_cast<std::vector<std::string>*>(payload)->emplace_back(name);
    }
    return 0;
  };
  if (int rc = git_tag_foreach(repo, cb, &names); rc < 0 && rc != GIT_ENOTFOUND) return rc;
  git_error_clear();
  git_odb* odb_raw = nullptr;
  if (int rc = git_repository_odb(&odb_raw, repo); rc < 0) return rc;
  OdbPtr odb(odb_raw);
  std::vector<TagDetails> records;
  for (const std::string& full : names) {
    TagDetails d;
    d.full_ref = full;
    d.name = full.starts_with("refs/tags/") ? full.substr(10) : full;
    git_reference* ref_raw = nullptr;
    if (int rc = git_reference_lookup(&ref_raw, repo, full.c_str()); rc < 0) return rc;
    ReferencePtr ref(ref_raw);
    const git_oid* target = git_reference_target(ref_raw);
    if (!target) {
      git_error_set_str(GIT_ERROR_REFERENCE, "tag reference does not have a target");
      return GIT_ERROR;
    }
    git_object* obj_raw = nullptr;
    if (int rc = git_object_lookup(&obj_raw, repo, target, GIT_OBJECT_ANY); rc < 0) return rc;
    ObjectPtr obj(obj_raw);
    git_object* peeled = nullptr;
    d.target_is_commit = git_object_peel(&peeled, obj_raw, GIT_OBJECT_COMMIT) == 0;
    git_object_free(peeled);
    git_error_clear();
    if (git_object_type(obj_raw) == GIT_OBJECT_TAG) {
      git_tag* tag_raw = nullptr;
      if (int rc = git_tag_lookup(&tag_raw, repo, target); rc < 0) return rc;
      TagPtr tag(tag_raw);
      git_odb_object* raw_obj = nullptr;
      if (int rc = git_odb_read(&raw_obj, odb.get(), target); rc < 0) return rc;
      OdbObjPtr raw_owned(raw_obj);
      std::string_view data(static_cast<const char*>(git_odb_object_data(raw_obj)), git_odb_object_size(raw_obj));
      d.kind = is_valid_utf8(data) && data.find("-----BEGIN PGP SIGNATURE-----") != std::string_view::npos
                   ? TagKindRecord::Signed
                   : TagKindRecord::Annotated;
      if (const char* msg = git_tag_message(tag_raw)) {
        std::string_view trimmed = trim_unicode(strip_tag_signature(msg));
        if (!trimmed.empty() && is_valid_utf8(trimmed)) d.annotation = std::string(trimmed);
      }
      d.target = oid_hex(git_tag_target_id(tag_raw));
      git_object* tobj = nullptr;
      if (int rc = git_tag_target(&tobj, tag_raw); rc < 0) return rc;
      d.target_object_type = object_type_name(git_object_type(tobj));
      git_object_free(tobj);
    } else {
      d.kind = TagKindRecord::Lightweight;
      d.target = oid_hex(target);
      d.target_object_type = object_type_name(git_object_type(obj_raw));
    }
    records.push_back(std::move(d));
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const TagDetails& a, const TagDetails& b) { return a.name < b.name; });
  spdlog::debug("Finished collecting tag details: {}", records.size());
  out = std::move(records);
  return 0;
}

int collect_branch_names(git_repository* repo, git_branch_t kind, std::vector<std::string>& out) {
  git_branch_iterator* it_raw = nullptr;
  if (int rc = git_branch_iterator_new(&it_raw, repo, kind); rc < 0) return rc;
  BranchIterPtr it(it_raw);
  while (true) {
    git_reference* ref_raw = nullptr;
    git_branch_t type;
    int rc = git_branch_next(&ref_raw, &type, it_raw);
    if (rc == GIT_ITEROVER) break;
    if (rc < 0) return rc;
    ReferencePtr ref(ref_raw);
    const char* full = git_reference_name(ref_raw);
    if (is_valid_utf8(full)) {
      out.emplace_back(full);
      continue;
    }
    const char* short_name = nullptr;
    if (int brc = git_branch_name(&short_name, ref_raw); brc < 0) return brc;
    if (is_valid_utf8(short_name)) out.emplace_back(short_name);
  }
  git_error_clear();
  return 0;
}

}  // namespace ostrel::git_core::history
