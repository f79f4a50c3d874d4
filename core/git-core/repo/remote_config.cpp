#include "repo/remote_config.h"

#include <vector>

#include "base/libgit2.h"
#include "base/config_scan.h"

namespace ostrel::git_core::repo {
namespace {

// The value of one key, looked up by its exact name.
std::optional<std::string> config_text(git_config* cfg, const std::string& key) {
  git_config_entry* entry = nullptr;
  if (git_config_get_entry(&entry, cfg, key.c_str()) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  std::optional<std::string> value;
  if (entry->value != nullptr) value = entry->value;
  git_config_entry_free(entry);
  return value;
}

}  // namespace

RemoteUrls remote_urls(git_config* cfg, std::string_view name) {
  RemoteUrls out;
  // git fetches from the first url of a remote and reports its first pushurl; further values
  // are only extra push targets.
  const std::string key = "remote." + std::string(name);
  if (auto urls = config_values(cfg, key + ".url"); !urls.empty())
    out.url = rewrite_remote_url(cfg, urls.front(), ".insteadof");
  // git rewrites only the url, never a pushurl
  if (auto pushurls = config_values(cfg, key + ".pushurl"); !pushurls.empty()) out.pushurl = pushurls.front();
  return out;
}

std::optional<std::string> upstream_name(git_config* cfg, std::string_view branch) {
  if (!branch.starts_with("refs/heads/")) return std::nullopt;
  const std::string key = "branch." + std::string(branch.substr(11));
  auto remote = config_text(cfg, key + ".remote");
  // A repeated merge key names several branches to merge; the upstream is the first of them.
  auto merges = config_values(cfg, key + ".merge");
  if (!remote || merges.empty() || remote->empty() || merges.front().empty()) return std::nullopt;
  const std::optional<std::string> merge = merges.front();
  if (*remote == ".") return merge;
  const std::vector<std::string> specs = config_values(cfg, "remote." + *remote + ".fetch");
  for (const std::string& text : specs) {
    git_refspec* spec = nullptr;
    if (git_refspec_parse(&spec, text.c_str(), 1) != 0) {
      git_error_clear();
      continue;
    }
    std::optional<std::string> found;
    if (git_refspec_src_matches(spec, merge->c_str())) {
      git_buf buf = GIT_BUF_INIT;
      if (git_refspec_transform(&buf, spec, merge->c_str()) == 0) found = std::string(buf.ptr, buf.size);
      git_buf_dispose(&buf);
      git_error_clear();
    }
    git_refspec_free(spec);
    if (found) return found;
  }
  return std::nullopt;
}

int lookup_upstream(git_reference** out, git_repository* repo, const git_reference* branch) {
  *out = nullptr;
  git_config* raw = nullptr;
  if (int rc = git_repository_config_snapshot(&raw, repo); rc < 0) return rc;
  ConfigPtr cfg(raw);
  auto name = upstream_name(raw, git_reference_name(branch));
  if (!name) {
    git_error_set_str(GIT_ERROR_REFERENCE, "the branch has no upstream");
    return GIT_ENOTFOUND;
  }
  return git_reference_lookup(out, repo, name->c_str());
}

}  // namespace ostrel::git_core::repo
