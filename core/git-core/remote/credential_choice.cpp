/*
 * Picks the id of the account whose credential should answer a git credential request. Three
 * sources are asked in turn, from the most specific to the most general: a remote named in the
 * environment, the registered repository around the current directory, and the user's preference
 * for the host. The first id found ends the search, and a source without an answer returns none so
 * that the next one is tried. Files that fail to load do not stop the search; their messages
 * gather without duplicates in a list that the sources share.
 */
#include "base/config_scan.h"
#include "remote/credential_choice.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "context/context.h"
#include "base/libgit2.h"
#include "repo/registry.h"
#include "ostrel/formats/accounts.h"
#include "ostrel/common/forge.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/base/utf8.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::remote {
namespace {

// Returns a view into the caller's text, which must outlive the result.
std::string_view trim_char(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// A value that is not UTF-8 is treated as unset, while an empty one still counts as set.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

// A file that cannot be read makes its source yield nothing; the problem is kept for the person.
std::optional<formats::RepoRemoteAccountBindingsFile> load_bindings(std::vector<std::string>& problems) {
  auto file = formats::load_repo_remote_account_bindings();
  if (!file) {
    push_unique(problems, file.error().message);
    return std::nullopt;
  }
  return std::move(*file);
}

// Step 1: the remote the application named for this git process.
std::optional<std::string> from_active_remote(const std::optional<std::string>& host,
                                              std::vector<std::string>& problems) {
  auto repo_id = env_text("OSTREL_ACTIVE_REPO_ID");
  if (!repo_id) return std::nullopt;
  auto remote = env_text("OSTREL_ACTIVE_REMOTE_NAME");
  if (!remote) return std::nullopt;
  // The bindings are loaded once both variables are known to be present, so a process without them
  // gets no message about that file from this step.
  auto bindings = load_bindings(problems);
  if (!bindings) return std::nullopt;
  const auto* binding = formats::find_repo_remote_account_binding(bindings->bindings, *repo_id, *remote);
  if (!binding) return std::nullopt;
  std::string id(trim_unicode_white_space(binding->credential_id));
  if (id.empty()) return std::nullopt;
  // A binding without a usable host is accepted for any request, and a request without a host
  // skips the check. Otherwise both must agree, port included: a binding for port 8443 does not
  // serve a request that names no port.
  if (host) {
    std::string bound_host = normalize_host_and_port(binding->host);
    if (!bound_host.empty() && bound_host != *host) return std::nullopt;
  }
  return id;
}

// The directory of the repository around the current directory: its work tree, or the folder
// holding its git directory.
std::optional<std::filesystem::path> current_repository_dir() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) return std::nullopt;
  // libgit2 has to be initialised before the discovery below, its first use here.
  ensure_libgit2();
  Buf found;
  if (git_repository_discover(&found.b, cwd.c_str(), 0, nullptr) != 0) return std::nullopt;
  git_repository* raw = nullptr;
  if (git_repository_open(&raw, found.b.ptr) != 0) return std::nullopt;
  RepoPtr repo(raw);
  // libgit2 ends folder paths with a slash, which leaves the path without a file name: "/src/app/"
  // becomes "/src/app" by taking its parent. The registry look-up then gets the plain form.
  auto without_slash = [](std::filesystem::path p) {
    p = p.lexically_normal();
    return p.has_filename() ? p : p.parent_path();
  };
  if (const char* workdir = git_repository_workdir(repo.get())) return without_slash(workdir);
  return without_slash(git_repository_path(repo.get())).parent_path();
}

// Remote names whose URLs point at the request's host, and those that also have its path.
void match_remotes(const std::filesystem::path& dir, const std::string& host, const std::string& query_path,
                   std::vector<std::string>& host_matches, std::vector<std::string>& path_matches) {
  auto repo = open_repository(dir);
  if (!repo) return;
  std::vector<std::string> names;
  if (list_remote_names(repo->get(), &names) != 0) return;
  for (const std::string& name : names) {
    if (!is_valid_utf8(name)) continue;
    git_remote* raw = nullptr;
    if (git_remote_lookup(&raw, repo->get(), name.c_str()) != 0) continue;
    RemotePtr remote(raw);
    // Either URL can match, because a remote may push to another place than it fetches from. The
    // push URL is null unless one is configured, and push_unique keeps a remote matched by both
    // from counting twice, which the "exactly one" tests of the caller rely on.
    for (const char* url : {git_remote_pushurl(remote.get()), git_remote_url(remote.get())}) {
      if (!url) continue;
      auto split = split_remote_host_and_path(url);
      if (!split || normalize_host_and_port(url) != host) continue;
      push_unique(host_matches, name);
      if (query_path.empty()) continue;
      std::string remote_path = normalize_remote_path(split->path);
      // Paths are compared without regard to ASCII case and after normalising, so "/Team/App.git"
      // matches "team/app". An empty path matches nothing.
      if (!remote_path.empty() && ascii_iequals(remote_path, normalize_remote_path(query_path)))
        push_unique(path_matches, name);
    }
  }
}

// Step 2: the registered repository around the current directory and its remote for this request.
std::optional<std::string> from_current_repository(const RequestMap& request, const std::string& host,
                                                   std::vector<std::string>& problems) {
  auto dir = current_repository_dir();
  if (!dir) return std::nullopt;
  auto dir_text = dir->string();
  if (!is_valid_utf8(dir_text)) return std::nullopt;
  // This context serves the registry look-up alone and ends with the call. Failing to set it up is
  // noted as a problem, not thrown, so the forge preference can still answer.
  ServiceContext ctx;
  auto run_dir = ostrel_run_dir();
  if (!run_dir) {
    push_unique(problems, run_dir.error().message);
    return std::nullopt;
  }
  try {
    init_context(ctx, *run_dir);
  } catch (const std::exception& e) {
    push_unique(problems, e.what());
    return std::nullopt;
  }
  auto repo_id = repo::find_repo_id_by_path(ctx, *dir);
  if (!repo_id) return std::nullopt;
  auto bindings = load_bindings(problems);
  if (!bindings) return std::nullopt;

  // git leaves the path out of HTTP requests unless credential.useHttpPath is set; the host then
  // has to decide alone.
  std::string query_path;
  if (auto it = request.find("path"); it != request.end()) query_path = normalize_remote_path(it->second);
  std::vector<std::string> host_matches, path_matches;
  match_remotes(*dir, host, query_path, host_matches, path_matches);
  std::optional<std::string> chosen;
  // With "origin" and "fork" on one host, a path that fits only "origin" chooses it. Without a
  // path both match the host, so neither is chosen and the fallback below decides.
  if (path_matches.size() == 1) chosen = path_matches.front();
  else if (host_matches.size() == 1) chosen = host_matches.front();
  if (chosen) {
    if (const auto* binding = formats::find_repo_remote_account_binding(bindings->bindings, *repo_id, *chosen))
      return binding->credential_id;
  }

  // Reached when no single remote stood out or the chosen one has no binding. The repository's
  // bindings for this host are counted, and an id is returned for exactly one; with two there is
  // no ground to prefer either. `only` points into `bindings`, which must stay alive until the
  // return.
  const formats::RepoRemoteAccountBinding* only = nullptr;
  int count = 0;
  for (const auto& b : bindings->bindings) {
    if (trim_unicode_white_space(b.repo_id) != trim_unicode_white_space(*repo_id)) continue;
    if (normalize_host_and_port(b.host) != host) continue;
    only = &b;
    ++count;
  }
  if (count == 1) return only->credential_id;
  return std::nullopt;
}

// Step 3: the account the user chose for this forge host.
std::optional<std::string> from_forge_preference(const std::string& host, std::vector<std::string>& problems) {
  auto prefs = formats::load_forge_account_preferences();
  if (!prefs) {
    push_unique(problems, prefs.error().message);
    return std::nullopt;
  }
  if (const auto* id = formats::preferred_credential_for_host(prefs->accounts, host)) return *id;
  return std::nullopt;
}

}  // namespace

// The order matters, since each step uncovers the next: "/team/app.git/" in double quotes loses
// the quotes, then the outer slashes, and then ".git", leaving "team/app". A text of just ".git"
// becomes empty.
std::string normalize_remote_path(std::string_view text) {
  std::string_view s = trim_unicode_white_space(text);
  s = trim_char(s, '"');
  s = trim_char(s, '/');
  while (s.size() >= 4 && s.substr(s.size() - 4) == ".git") s.remove_suffix(4);
  return std::string(s);
}

// The scan is linear and keeps the order of first appearance.
void push_unique(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// "wwwhost" wins over "host" when both are present. None means that the request names no usable
// host, which rules out the two sources that search by host.
std::optional<std::string> query_host(const RequestMap& request) {
  auto it = request.find("wwwhost");
  if (it == request.end()) it = request.find("host");
  if (it == request.end()) return std::nullopt;
  // The port stays (another port may be another server); the protocol's default one is dropped.
  std::string protocol = "https";
  // A missing or blank protocol counts as https. It matters even though the result holds no
  // protocol, because it settles which port is the default.
  if (auto p = request.find("protocol"); p != request.end() && !is_blank(p->second)) protocol = p->second;
  // The bare value must give a host by itself before the protocol is put in front of it.
  if (normalize_forge_host(it->second).empty()) return std::nullopt;
  std::string host = normalize_host_and_port(protocol + "://" + it->second);
  if (host.empty()) return std::nullopt;
  return host;
}

std::optional<std::string> preferred_credential_id_for_query(const RequestMap& request,
                                                             std::vector<std::string>* problems) {
  std::vector<std::string> found;
  // A caller may pass null for `problems`; the messages then go to a local list and are dropped on
  // return.
  std::vector<std::string>& kept = problems ? *problems : found;
  auto host = query_host(request);
  // This source runs before the host check because the environment names the remote directly, so
  // it can answer a request that has no host.
  if (auto id = from_active_remote(host, kept)) return id;
  if (!host) return std::nullopt;
  if (auto id = from_current_repository(request, *host, kept)) return id;
  return from_forge_preference(*host, kept);
}

}  // namespace ostrel::git_core::remote
