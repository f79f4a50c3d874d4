#include "ostrel/git/clean_filters.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include "ostrel/git/handles.h"

namespace ostrel::git {

namespace {

// Adds the names of the filters `cfg` gives a program to, from entries at `max_level` or below.
void add_defined(git_config* cfg, int max_level, std::set<std::string>& names) {
  git_config_iterator* raw = nullptr;
  if (git_config_iterator_glob_new(&raw, cfg, "^filter\\..+\\.(clean|process)$") != 0) {
    git_error_clear();
    return;
  }
  ConfigIteratorPtr it(raw);
  git_config_entry* entry = nullptr;
  while (git_config_next(&entry, it.get()) == 0) {
    // An empty command runs nothing, as in git.
    if (static_cast<int>(entry->level) > max_level || !entry->value || !*entry->value) continue;
    std::string_view key = entry->name;
    const std::size_t last = key.rfind('.');
    constexpr std::string_view kSection = "filter.";
    if (last == std::string_view::npos || last <= kSection.size()) continue;
    names.emplace(key.substr(kSection.size(), last - kSection.size()));
  }
  git_error_clear();
}

// The file a variable names in place of one of git's own, when set and not empty.
void add_defined_in(const char* variable, std::set<std::string>& names) {
  const char* file = std::getenv(variable);
  if (!file || !*file) return;
  git_config* raw = nullptr;
  if (git_config_open_ondisk(&raw, file) != 0) {
    git_error_clear();
    return;
  }
  ConfigPtr cfg(raw);
  add_defined(cfg.get(), GIT_CONFIG_LEVEL_APP, names);  // the whole file stands for the user's or the system's
}

}  // namespace

CleanFilters::CleanFilters(git_repository* repo) : repo_(repo) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) == 0) {
    ConfigPtr cfg(raw);
    // libgit2 reads the user's own file even where git reads another instead: a name too many
    // only sends a path to git, which gives the same answer.
    add_defined(cfg.get(), GIT_CONFIG_LEVEL_GLOBAL, defined_);
  } else {
    git_error_clear();
  }
  add_defined_in("GIT_CONFIG_GLOBAL", defined_);
  add_defined_in("GIT_CONFIG_SYSTEM", defined_);
}

bool CleanFilters::applies(const std::string& path) const {
  if (defined_.empty()) return false;
  const char* value = nullptr;
  if (git_attr_get(&value, repo_, GIT_ATTR_CHECK_FILE_THEN_INDEX, path.c_str(), "filter") != 0) {
    git_error_clear();
    return false;
  }
  if (git_attr_value(value) != GIT_ATTR_VALUE_STRING || !defined_.count(value)) return false;
  const char* workdir = git_repository_workdir(repo_);
  if (!workdir) return false;
  struct stat st {};
  return ::lstat((std::string(workdir) + path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace ostrel::git
