/*
 * Reduces client-sent paths to "/"-separated ones below the working directory, and creates or
 * tidies remotes through libgit2. normalize_repo_member_path only works out which part of an
 * absolute path lies below the root; that part, like a path that was relative from the start, then
 * goes through normalize_repo_relative_path, so the ".." and ".git" refusals hold for both. The
 * remote functions hand a libgit2 failure back twice: as text in the result and, when the caller
 * passed one, in *error.
 */
#include "base/config_scan.h"
#include "repo/paths.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/libgit2.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/ref_names.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::repo {
namespace {

// Path as text with "/" separators and no leading "//?/" (as written on systems that have it).
std::string comparable_text(const fs::path& p, bool strip_trailing) {
  std::string t = lossy_utf8(p.native());
  // Has to come before the prefix loop, which looks for forward slashes only: "\\?\C:\repo"
  // becomes "//?/C:/repo" and then "C:/repo".
  std::replace(t.begin(), t.end(), '\\', '/');
  while (t.rfind("//?/", 0) == 0) t.erase(0, 4);
  if (strip_trailing)
    while (!t.empty() && t.back() == '/') t.pop_back();
  return t;
}

fs::path canonical_or_given(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}

// Resolves a path that may not exist yet: its deepest existing ancestor canonicalised, then the
// missing components. A ".." among the missing ones is kept, so it is refused later instead of
// silently naming another file.
fs::path resolve_target(const fs::path& path) {
  std::error_code ec;
  fs::path c = fs::canonical(path, ec);
  if (!ec) return c;
  // Filled from the deepest component upwards, hence the reverse walk below. With only /repo
  // existing, /repo/new/a.txt collects "a.txt", then "new", and comes back as /repo/new/a.txt with
  // /repo canonicalised, so it can be compared with a canonical root.
  std::vector<fs::path> missing;
  for (fs::path cur = path;; cur = cur.parent_path()) {
    if (fs::exists(cur, ec)) {
      fs::path base = canonical_or_given(cur);
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) base /= *it;
      return base;
    }
    // A trailing slash leaves an empty file name, which is no component to put back.
    if (cur.has_filename()) missing.push_back(cur.filename());
    // The parent of "/" is "/" itself, so without this stop the walk would never end.
    if (cur == cur.parent_path() || !cur.has_relative_path()) return path;
  }
}

}  // namespace

Result<std::string> normalize_repo_relative_path(std::string_view text) {
  // Taken literally: a file name may begin or end with white space, and trimming it would act on
  // another file than the one named.
  std::string t(text);
  if (t.empty()) return internal_error("path is required");
  if (t.find('\0') != std::string::npos) return internal_error(kNulInPathText);
  std::replace(t.begin(), t.end(), '\\', '/');
  // Tested after the backslashes are turned, so "\a" is refused like "/a".
  if (t.front() == '/') return internal_error("absolute paths are not allowed");
  std::string out;
  std::size_t start = 0;
  // The "<=" allows one last empty component after a trailing slash, which is then dropped:
  // "a//./b/" gives "a/b".
  while (start <= t.size()) {
    std::size_t slash = t.find('/', start);
    std::string_view comp =
        std::string_view(t).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Whole components are compared, so ".gitignore" and "a..b" pass while "sub/.git/config" is
    // refused at its second component.
    if (!comp.empty() && comp != ".") {
      if (comp == "..") return internal_error("invalid path");
      if (comp == ".git") return internal_error("refusing to operate on .git internals");
      if (!out.empty()) out.push_back('/');
      out.append(comp);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Input such as "." or "./" is not empty but leaves no component.
  if (out.empty()) return internal_error("path is required");
  return out;
}

Result<std::string> normalize_repo_member_path(const fs::path& root_in, std::string_view text) {
  std::string t(text);
  if (t.empty()) return internal_error("path is required");
  if (t.find('\0') != std::string::npos) return internal_error(kNulInPathText);
  if (t.front() != '/') return normalize_repo_relative_path(t);
  fs::path root = canonical_or_given(root_in);
  fs::path target = resolve_target(fs::path(t));
  // Compares component by component, so root /repo does not match /repo2/a. When the whole root
  // matched, p stands at the first component below it; a target equal to the root leaves `rest`
  // empty and is answered with "path is required".
  auto [r, p] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  if (r == root.end()) {
    fs::path rest;
    for (; p != target.end(); ++p) rest /= *p;
    return normalize_repo_relative_path(lossy_utf8(rest.native()));
  }
  std::string root_text = comparable_text(root, true);
  std::string target_text = comparable_text(target, false);
  // The character after the prefix must be a separator: with root "/repo", "/repo2/a" has "2"
  // there and is not taken as inside.
  if (target_text.size() > root_text.size() && target_text.compare(0, root_text.size(), root_text) == 0 &&
      target_text[root_text.size()] == '/')
    return normalize_repo_relative_path(target_text.substr(root_text.size() + 1));
  if (target_text == root_text) return internal_error("path is required");
  return internal_error("path is outside of the repository");
}

Result<> add_remote(git_repository* repo, const std::string& name, std::string_view url, Libgit2Error* error) {
  // git would read such a name as an option wherever the remote is named on its command line.
  if (!name.empty() && name.front() == '-') return internal_error("remote name must not begin with \"-\"");
  // Refusals of the name leave *error untouched; it is filled only when libgit2 itself fails.
  if (auto refused = git::refuse_remote_name(name)) return internal_error(*refused);
  std::string trimmed = std::string(trim_unicode_white_space(url));
  git_remote* raw = nullptr;
  int rc = git_remote_create(&raw, repo, name.c_str(), trimmed.c_str());
  RemotePtr remote(raw);
  if (rc != 0) {
    Libgit2Error e = last_libgit2_error(rc);
    if (error) *error = e;
    return internal_error(libgit2_error_text(e));
  }
  return success();
}

// Stops at the first failure; URLs rewritten before it stay rewritten.
Result<> normalize_cli_remote_urls_in_repo(git_repository* repo, Libgit2Error* error) {
  auto fail = [&](int rc) {
    Libgit2Error e = last_libgit2_error(rc);
    if (error) *error = e;
    return internal_error(libgit2_error_text(e));
  };
  std::vector<std::string> names;
  if (int rc = list_remote_names(repo, &names); rc != 0) return fail(rc);
  git_config* raw_cfg = nullptr;
  if (int rc = git_repository_config(&raw_cfg, repo); rc != 0) return fail(rc);
  ConfigPtr cfg(raw_cfg);
  for (const std::string& name : names) {
    if (!is_valid_utf8(name)) continue;
    git_remote* raw = nullptr;
    if (int rc = git_remote_lookup(&raw, repo, name.c_str()); rc != 0) return fail(rc);
    RemotePtr remote(raw);
    struct Key {
      const char* value;
      std::string key;
    };
    for (const Key& k : {Key{git_remote_url(remote.get()), "remote." + name + ".url"},
                         Key{git_remote_pushurl(remote.get()), "remote." + name + ".pushurl"}}) {
      // A remote without a push URL has a null value here.
      if (!k.value || !is_valid_utf8(k.value)) continue;
      std::string trimmed = std::string(trim_unicode_white_space(k.value));
      // Only a value that trimming changes is written, so a configuration without stray white
      // space is not rewritten.
      if (trimmed == k.value) continue;
      if (int rc = git_config_set_string(cfg.get(), k.key.c_str(), trimmed.c_str()); rc != 0) return fail(rc);
    }
  }
  return success();
}

}  // namespace ostrel::git_core::repo
