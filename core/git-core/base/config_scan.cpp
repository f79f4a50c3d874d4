/*
 * Reads libgit2 configuration by walking the entries and comparing names as plain strings. The
 * value lookup, the URL rewrite and the remote listing each filter in a callback run by
 * for_each_config_entry. Only the listing passes a failed walk on to its caller; the other two
 * return what they had gathered by then.
 */
#include "base/config_scan.h"

#include <algorithm>

#include "base/libgit2.h"

namespace ostrel::git_core {

// Name and value belong to the iterator's current entry, so fn must copy whatever it keeps.
int for_each_config_entry(git_config* cfg, const std::function<void(std::string_view name, const char* value)>& fn) {
  git_config_iterator* raw = nullptr;
  if (int rc = git_config_iterator_new(&raw, cfg); rc < 0) return rc;
  ConfigIteratorPtr it(raw);
  git_config_entry* entry = nullptr;
  int rc = 0;
  while ((rc = git_config_next(&entry, it.get())) == 0) fn(entry->name, entry->value);
  return rc == GIT_ITEROVER ? 0 : rc;
}

std::vector<std::string> config_values(git_config* cfg, std::string_view name) {
  std::vector<std::string> values;
  (void)for_each_config_entry(cfg, [&](std::string_view entry, const char* value) {
    if (value != nullptr && entry == name) values.emplace_back(value);
  });
  return values;
}

std::string rewrite_remote_url(git_config* cfg, const std::string& url, std::string_view suffix) {
  std::size_t best = 0;
  std::string result = url;
  (void)for_each_config_entry(cfg, [&](std::string_view name, const char* value) {
    // The size test rejects "url.insteadof", where both ends would share one dot, and keeps the
    // length computed below from wrapping.
    if (value == nullptr || !name.starts_with("url.") || name.size() <= 4 + suffix.size() || !name.ends_with(suffix))
      return;
    std::string_view prefix = value;
    // On equal lengths the earlier entry wins, and an empty value never matches.
    if (prefix.size() <= best || !std::string_view(url).starts_with(prefix)) return;
    best = prefix.size();
    // With "url.work:.insteadof" set to "w/", the URL "w/app" becomes "work:app".
    result = std::string(name.substr(4, name.size() - 4 - suffix.size())) + url.substr(prefix.size());
  });
  return result;
}

int list_remote_names(git_repository* repo, std::vector<std::string>* out) {
  out->clear();
  git_config* raw = nullptr;
  if (int rc = git_repository_config(&raw, repo); rc < 0) return rc;
  ConfigPtr cfg(raw);
  constexpr std::string_view kPrefix = "remote.";
  int rc = for_each_config_entry(cfg.get(), [&](std::string_view name, const char*) {
    if (!name.starts_with(kPrefix)) return;
    for (std::string_view suffix : {std::string_view(".pushurl"), std::string_view(".url")}) {
      // "remote.url" has 10 characters, fewer than 7 + 4, so it names no remote.
      if (name.size() >= kPrefix.size() + suffix.size() && name.ends_with(suffix)) {
        out->emplace_back(name.substr(kPrefix.size(), name.size() - kPrefix.size() - suffix.size()));
        return;
      }
    }
  });
  if (rc < 0) {
    out->clear();
    return rc;
  }
  std::sort(out->begin(), out->end());
  // A remote with both keys was added twice; unique drops only neighbours, hence the sort first.
  out->erase(std::unique(out->begin(), out->end()), out->end());
  return 0;
}

}  // namespace ostrel::git_core
