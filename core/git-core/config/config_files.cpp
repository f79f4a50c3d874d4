/*
 * Works out from the environment which configuration files apply and opens them as one libgit2
 * configuration. Reading and choosing the file to write both start from git_config_files(), so
 * they agree on the paths. The environment is read anew on each call and nothing is cached.
 */
#include "config/config_files.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace ostrel::git_core::config {
namespace fs = std::filesystem;
namespace {

// Keeps unset apart from empty, which GIT_CONFIG_GLOBAL depends on.
std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// git's boolean reading of an environment variable, for GIT_CONFIG_NOSYSTEM.
bool git_env_bool(const char* name) {
  auto v = env_value(name);
  if (!v || v->empty()) return false;
  std::string t;
  for (char c : *v) t.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  if (t == "false" || t == "no" || t == "off") return false;
  if (t == "true" || t == "yes" || t == "on") return true;
  char* end = nullptr;
  const long n = std::strtol(t.c_str(), &end, 10);
  // Text that is not wholly a number counts as true: "0" is false, "2" and "maybe" are true.
  return end && *end == '\0' ? n != 0 : true;
}

bool file_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// A missing file is success, not an error, so callers can pass each candidate path. The final 0
// means that a file already added at the same level is not replaced.
int add_config_file(git_config* cfg, const fs::path& file, git_config_level_t level, git_repository* repo) {
  if (!file_exists(file)) return 0;
  return git_config_add_file_ondisk(cfg, file.c_str(), level, repo, 0);
}

}  // namespace

ConfigFiles git_config_files() {
  ConfigFiles f;
  if (!git_env_bool("GIT_CONFIG_NOSYSTEM")) {
    auto system = env_value("GIT_CONFIG_SYSTEM");
    f.system = system ? fs::path(*system) : fs::path("/etc/gitconfig");
  }
  // Once set, even to an empty value, this variable ends the search: neither the home nor the XDG
  // file is used. Empty means no user file at all.
  if (auto global = env_value("GIT_CONFIG_GLOBAL")) {
    if (!global->empty()) f.global = fs::path(*global);
    return f;
  }
  auto home = env_value("HOME");
  if (home && !home->empty()) f.global = fs::path(*home) / ".gitconfig";
  auto xdg_home = env_value("XDG_CONFIG_HOME");
  if (xdg_home && !xdg_home->empty()) f.xdg = fs::path(*xdg_home) / "git" / "config";
  else if (home && !home->empty()) f.xdg = fs::path(*home) / ".config" / "git" / "config";
  return f;
}

std::optional<fs::path> global_config_write_file() {
  ConfigFiles f = git_config_files();
  // Set but empty gives nothing to write to, rather than falling back to the home file.
  if (env_value("GIT_CONFIG_GLOBAL")) return f.global;
  // With neither file present the answer is ~/.gitconfig, which a write can then create.
  if (f.global && !file_exists(*f.global) && f.xdg && file_exists(*f.xdg)) return f.xdg;
  return f.global;
}

int open_git_config(git_config** out, git_repository* repo) {
  ensure_libgit2();
  git_config* raw = nullptr;
  if (int rc = git_config_new(&raw); rc < 0) return rc;
  // Owns the configuration from here, so the early returns free it. `out` is written only on
  // success.
  ConfigPtr cfg(raw);
  const ConfigFiles f = git_config_files();
  if (f.system)
    if (int rc = add_config_file(raw, *f.system, GIT_CONFIG_LEVEL_SYSTEM, repo); rc < 0) return rc;
  if (f.xdg)
    if (int rc = add_config_file(raw, *f.xdg, GIT_CONFIG_LEVEL_XDG, repo); rc < 0) return rc;
  if (f.global)
    if (int rc = add_config_file(raw, *f.global, GIT_CONFIG_LEVEL_GLOBAL, repo); rc < 0) return rc;
  if (repo) {
    git_buf local = GIT_BUF_INIT;
    int rc = git_repository_item_path(&local, repo, GIT_REPOSITORY_ITEM_CONFIG);
    // The repository's own file is added even when missing, so repository-scope writes land there.
    if (rc == 0) rc = git_config_add_file_ondisk(raw, local.ptr, GIT_CONFIG_LEVEL_LOCAL, repo, 0);
    // Released before the result is checked, so the error return does not leak it.
    git_buf_dispose(&local);
    if (rc < 0) return rc;
  }
  *out = cfg.release();
  return 0;
}

}  // namespace ostrel::git_core::config
