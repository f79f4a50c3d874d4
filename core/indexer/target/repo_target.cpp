/*
 * Finds the repository to follow at start-up from two environment variables. A repository id leads
 * through the run directory to a small registry file whose text is the registered path, and that
 * path is then mapped to its working tree. A plain path skips the registry and gets an id made
 * from its last name. Problems with the run directory are logged and come back as an empty
 * optional, which the id lookup turns into an error.
 */
#include "target/repo_target.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "ostrel/common/run_dir.h"
#include "ostrel/git/handles.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::indexer::target {

namespace fs = std::filesystem;

namespace {

// A variable counts as set when it exists with valid UTF-8, the empty value included.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace

fs::path followed_tree(const fs::path& registered) { return git::tree_root_of(registered); }

std::optional<fs::path> run_dir() {
  auto run = ostrel_run_dir();
  if (run) return *run;
  // Another user's folder is never read: its registry could name any repository.
  spdlog::warn("run directory unavailable err=\"{}\"", run.error().message);
  return std::nullopt;
}

std::optional<fs::path> registry_file(std::string_view folder, std::string_view repo_id, std::string_view extension,
                                      std::string_view warning) {
  auto dir = run_dir();
  if (!dir) return std::nullopt;
  fs::path sub = *dir / folder;
  std::error_code ec;
  // An existing folder is no error here. The registry file itself is not checked, so callers must
  // expect that it may be absent.
  fs::create_directories(sub, ec);
  if (ec) {
    spdlog::warn("{} dir={} err=\"{}\"", warning, sub.string(), ec.message());
    return std::nullopt;
  }
  return sub / (std::string(repo_id) + std::string(extension));
}

// For "/w/repo/./" the slash goes first, then "/.", which leaves "/w/repo" and gives "adhoc-repo".
// The paths "/", "." and ".." give plain "adhoc".
std::string adhoc_id(const fs::path& path) {
  std::string s = path.native();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  // Drop "." components after the first.
  while (s.size() > 2 && s.compare(s.size() - 2, 2, "/.") == 0) {
    s.resize(s.size() - 2);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
  }
  std::string name = s.substr(s.rfind('/') == std::string::npos ? 0 : s.rfind('/') + 1);
  if (name.empty() || name == "." || name == ".." || s == "/" || !is_valid_utf8(name)) return "adhoc";
  return "adhoc-" + name;
}

Result<std::optional<RepoTarget>> resolve_repo_target() {
  // A set id wins even when empty, and a failure in its lookup is returned as an error without
  // trying OSTREL_INDEXER_PATH.
  if (auto id = env("OSTREL_INDEXER_REPO_ID")) {
    auto wrap = [&](const std::string& cause) { return Error{ErrorCode::kNotFound, "repo_id " + *id + ": " + cause}; };
    auto file = registry_file("repos", *id, ".path", "failed to ensure repo registry directory");
    if (!file) return wrap("run directory unavailable");
    std::ifstream in(*file, std::ios::binary);
    if (!in) return wrap(file->string() + ": " + std::generic_category().message(errno));
    std::ostringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    if (!is_valid_utf8(text)) return wrap(file->string() + ": stream did not contain valid UTF-8");
    // White space around the path, such as a final newline, must not become part of it.
    std::string_view trimmed = trim_unicode_white_space(text);
    if (trimmed.empty()) return wrap("registry file " + file->string() + " is empty");
    return std::optional<RepoTarget>(RepoTarget{*id, followed_tree(fs::path(std::string(trimmed)))});
  }
  if (auto path = env("OSTREL_INDEXER_PATH")) {
    // The path is taken as given, without followed_tree. An empty value gives the id "adhoc" and
    // an empty path, which main treats as no root to watch.
    return std::optional<RepoTarget>(RepoTarget{adhoc_id(*path), fs::path(*path)});
  }
  // A success that holds no target, which callers must tell apart from an error.
  return std::optional<RepoTarget>();
}

}  // namespace ostrel::indexer::target
