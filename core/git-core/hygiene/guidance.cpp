/*
 * Gathers facts about a repository's rules files, LFS setup and large files, then turns them into
 * proposed actions. collect_repo_guidance_actions calls collect_repo_guidance_context once and
 * decides from the returned facts alone. The context step reads the tracked LFS patterns first,
 * because the large-file search uses them to leave out patterns already covered. That search has
 * two stages: a bounded set of candidate paths from the caller, git status and the index, then a
 * size and content check on the opened file. libgit2 failures in the helpers are cleared and
 * answered with false or fewer candidates, so a partial answer is normal.
 */
#include "hygiene/guidance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <limits>
#include <set>

#include "base/libgit2.h"
#include "base/text.h"
#include "base/config_scan.h"
#include "repo/remote_config.h"
#include "hygiene/patterns.h"
#include "ostrel/common/process.h"
#include "ostrel/common/text.h"
#include "ostrel/common/tree_file.h"
#include "ostrel/base/utf8.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::hygiene {

namespace {

using gitclient::v1::ProposedAction;

// The callers below pair an empty run text and label with guide_only true; an action that carries
// a command has both texts and guide_only false. Keep the three in step when adding an action.
ProposedAction guidance_action(std::string name, std::string run, std::string description, std::string category,
                               std::string severity, std::string label, bool guide_only) {
  ProposedAction a;
  a.set_name(std::move(name));
  a.set_run(std::move(run));
  a.set_description(std::move(description));
  a.set_category(std::move(category));
  a.set_severity(std::move(severity));
  a.set_primary_label(std::move(label));
  a.set_guide_only(guide_only);
  return a;
}

std::string join_spaces(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) {
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

// Runs of white space split a trimmed attributes line into its pattern and attributes.
std::vector<std::string_view> split_white_runs(std::string_view s) {
  // The pieces are views into the caller's text, which must outlive them.
  std::vector<std::string_view> out;
  s = trim_unicode_white_space_start(s);
  while (!s.empty()) {
    // The text has no leading white space here, so the first piece has at least one byte and the
    // outer loop moves forward. Trimming at each offset, instead of testing one byte, also finds
    // white space that takes several bytes in UTF-8.
    std::size_t i = 0;
    while (i < s.size() && trim_unicode_white_space_start(s.substr(i)).size() == s.size() - i) ++i;
    out.push_back(s.substr(0, i));
    s = trim_unicode_white_space_start(s.substr(i));
  }
  return out;
}

bool lfs_version_runs() {
  ProcessRun run;
  run.argv = {"git", "lfs", "version"};
  ProcessResult r = run_process(run);
  // The program must have started, ended by itself and returned zero. A git without the lfs
  // subcommand starts but exits with an error, so a start alone proves nothing.
  return r.started && r.exit_code == 0 && r.term_signal == 0;
}

// Tests presence, not content: a key set to an empty value still counts.
bool config_has_text(git_config* cfg, const char* key) {
  Buf buf;
  if (git_config_get_string_buf(&buf.b, cfg, key) == 0) return true;
  // A missing key is an expected answer here, so its error must not stay behind in libgit2's
  // per-thread state for a later caller to pick up.
  git_error_clear();
  return false;
}

// The repository's configuration includes the user and system levels, so a machine-wide LFS setup
// counts. The process filter is enough alone; without it both clean and smudge are needed, as one
// handles adding and the other checkout.
bool lfs_filter_configured(git_repository* repo) {
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repo) != 0) {
    git_error_clear();
    return false;
  }
  ConfigPtr cfg(raw);
  if (config_has_text(cfg.get(), "filter.lfs.process")) return true;
  return config_has_text(cfg.get(), "filter.lfs.clean") && config_has_text(cfg.get(), "filter.lfs.smudge");
}

std::string forward_slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Fills the set from three sources in order of interest: the caller's changed paths, then git
// status, then tracked files. Once the limit is met the later sources are not consulted. Repeated
// paths take one place because the limit counts the set's size.
void gather_candidates(git_repository* repo, const std::vector<std::string>& changed, std::set<std::string>& out) {
  // Full at 64 entries with the present limit; tested before each insert, so the set never grows
  // past it.
  auto full = [&] { return out.size() > kCandidateLimit - 1; };
  for (const auto& p : changed) {
    if (full()) return;
    if (!p.empty()) out.insert(normalize_guidance_path(p));
  }
  if (full()) return;
  git_status_options opts = GIT_STATUS_OPTIONS_INIT;
  opts.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  git_status_list* raw_list = nullptr;
  if (git_status_list_new(&raw_list, repo, &opts) == 0) {
    StatusListPtr list(raw_list);
    const std::size_t n = git_status_list_entrycount(list.get());
    for (std::size_t i = 0; i < n && !full(); ++i) {
      const git_status_entry* e = git_status_byindex(list.get(), i);
      // The working tree side is preferred because the size check later looks at the file on disk.
      // A change that is only staged has no such side and uses the staged one.
      const git_diff_delta* d = e->index_to_workdir ? e->index_to_workdir : e->head_to_index;
      if (!d) continue;
      const char* path = d->new_file.path ? d->new_file.path : d->old_file.path;
      // The path belongs to the status list, so it is copied into the set before the list is
      // freed.
      if (path) out.insert(forward_slashes(path));
    }
  } else {
    // A failed status is not the end: the index can still supply candidates.
    git_error_clear();
  }
  if (full()) return;
  git_index* raw_index = nullptr;
  if (git_repository_index(&raw_index, repo) != 0) {
    git_error_clear();
    return;
  }
  IndexPtr index(raw_index);
  const std::size_t n = git_index_entrycount(index.get());
  for (std::size_t i = 0; i < n && !full(); ++i) {
    const git_index_entry* e = git_index_get_byindex(index.get(), i);
    if (!e || !e->path) continue;
    std::string path = forward_slashes(lossy_utf8(e->path));
    auto ext = path_extension(path);
    // Unchanged tracked files get in only with a known binary extension, which keeps ordinary
    // sources from using up the places left. The table holds lower-case names, hence the lowering.
    if (ext && known_binary_extension(ascii_lower(*ext))) out.insert(std::move(path));
  }
}

// Content sniff of the first block: a zero byte, or more than a fifth of bytes that are not
// printable ASCII or tab, line feed and carriage return.
bool content_looks_binary(int fd) {
  // Reads until the block is full or the file ends, since one read may return fewer bytes than
  // asked for.
  std::array<char, kSniffBytes> buf{};
  std::size_t n = 0;
  while (n < buf.size()) {
    const ssize_t got = ::read(fd, buf.data() + n, buf.size() - n);
    if (got < 0 && errno == EINTR) continue;
    // A read error ends the sample like the end of the file, and the bytes already read are still
    // judged.
    if (got <= 0) break;
    n += static_cast<std::size_t>(got);
  }
  // An empty sample gives no evidence, so it is not called binary.
  if (n == 0) return false;
  std::size_t odd = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(buf[i]);
    if (c == 0) return true;
    if (!((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r')) ++odd;
  }
  // Whole-number form of "more than a fifth". For a full block of 4096 bytes, 820 odd ones give
  // 4100 and count as binary, while 819 give 4095 and do not.
  return odd * 5 > n;
}

// Answers patterns rather than files: ten large .psd files give one "*.psd". Candidates are
// visited in ascending path order, so when the limit cuts the search short, the paths that sort
// first decide the result.
std::vector<std::string> find_large_binaries(const fs::path& root, const std::set<std::string>& candidates,
                                             const std::vector<std::string>& tracked) {
  std::set<std::string> found;
  for (const auto& candidate : candidates) {
    if (found.size() > kLargeBinaryPatternLimit - 1) break;
    // Opened beneath the tree: a committed link never leads the size or the sniff outside it.
    auto file = open_tree_file(root, candidate);
    if (!file) continue;
    struct stat st {};
    // The size is taken from the opened descriptor, so it belongs to the same file that is sniffed
    // below. A file of exactly 524288 bytes is large enough.
    if (::fstat(file->fd, &st) != 0 || static_cast<std::uintmax_t>(st.st_size) < kLargeFileBytes) continue;
    auto ext = path_extension(candidate);
    bool binary = ext && known_binary_extension(ascii_lower(*ext));
    // A known extension settles the matter without reading; content is sniffed for unknown or
    // absent ones.
    if (!binary) {
      ::fcntl(file->fd, F_SETFL, ::fcntl(file->fd, F_GETFL) & ~O_NONBLOCK);
      binary = content_looks_binary(file->fd);
    }
    if (!binary) continue;
    std::string pattern;
    std::string_view trimmed = ext ? trim_unicode_white_space(*ext) : std::string_view{};
    // "Art/Logo.PSD" gives "*.psd". A file with no extension, or with nothing after its last dot,
    // is named by its full path, because no wildcard would describe it.
    pattern = trimmed.empty() ? normalize_guidance_path(candidate) : "*." + ascii_lower(trimmed);
    bool is_tracked =
        std::any_of(tracked.begin(), tracked.end(), [&](const std::string& t) { return ascii_iequals(t, pattern); });
    if (!is_tracked) found.insert(std::move(pattern));
  }
  return {found.begin(), found.end()};
}

// One matching remote is enough, by its fetch or its push address. Failure to list the remotes or
// read the configuration answers false.
bool any_remote_supports_lfs(git_repository* repo) {
  std::vector<std::string> names;
  git_config* raw = nullptr;
  // The snapshot is taken only after the names were listed, so when listing fails there is no
  // configuration object to free.
  if (list_remote_names(repo, &names) != 0 || git_repository_config_snapshot(&raw, repo) != 0) {
    git_error_clear();
    return false;
  }
  ConfigPtr cfg(raw);
  for (const std::string& name : names) {
    const repo::RemoteUrls urls = repo::remote_urls(raw, name);
    if ((urls.url && remote_url_likely_supports_lfs(*urls.url)) ||
        (urls.pushurl && remote_url_likely_supports_lfs(*urls.pushurl)))
      return true;
  }
  return false;
}

// The host of an absolute URL, read as a browser would for the forms remotes use; nothing for a
// text that is not an absolute URL (the scp-like form included) or has no host.
std::optional<std::string> url_host(std::string_view url) {
  url = trim_ascii_white_space(url);
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
  // This check turns away the scp-like form with a user: in "git@host:path" the text before the
  // colon holds "@", which no scheme may contain.
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  const std::string lower_scheme = ascii_lower(scheme);
  const bool special = lower_scheme == "http" || lower_scheme == "https" || lower_scheme == "ws" ||
                       lower_scheme == "wss" || lower_scheme == "ftp" || lower_scheme == "file";
  std::string_view rest = url.substr(colon + 1);
  auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };
  if (special) {
    while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
  } else {
    // Also rejects an scp-like "host:path" without a user, whose host part would pass as a scheme.
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
  }
  std::size_t end = 0;
  while (end < rest.size() && !is_slash(rest[end]) && rest[end] != '?' && rest[end] != '#') ++end;
  std::string_view authority = rest.substr(0, end);
  // Cuts at the last "@", so one inside the user part cannot be taken for the start of the host:
  // "a@b@host" gives "host".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // A bracketed IPv6 address holds colons of its own, so the port cut is skipped for it. Otherwise
  // "host:8443" becomes "host".
  if (!host.starts_with('[')) {
    if (auto c = host.rfind(':'); c != std::string_view::npos) host = host.substr(0, c);
  }
  if (host.empty()) return std::nullopt;
  return std::string(host);
}

}  // namespace

// An empty file gives an empty string, which differs from nothing. Callers that use value_or("")
// lose that difference and ask root_file_exists separately.
std::optional<std::string> read_root_file(const fs::path& repo, const std::string& name) {
  auto entry = read_tree_entry(repo, name, std::numeric_limits<std::size_t>::max() - 1);
  // Invalid UTF-8 refuses the whole file; replacing bytes would show text that differs from what
  // is on disk.
  if (!entry || entry->symlink || !is_valid_utf8(entry->bytes)) return std::nullopt;
  return std::move(entry->bytes);
}

// Looks at the entry without following it, so a dangling link counts as present. A lookup that
// fails for another reason, such as a folder that may not be searched, counts as absent.
bool root_file_exists(const fs::path& file) {
  std::error_code ec;
  return fs::symlink_status(file, ec).type() != fs::file_type::not_found && !ec;
}

// The lines are copies in file order with duplicates kept, so the result may outlive the text. A
// line indented before its "#" is dropped too, as trimming comes first.
std::vector<std::string> meaningful_lines(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view line : split_lines(text)) {
    std::string_view t = trim_unicode_white_space(line);
    if (t.empty() || t.starts_with('#')) continue;
    out.emplace_back(t);
  }
  return out;
}

// Works in two parts: facts from the files alone, which are gathered even if the repository does
// not open, then facts that need git. Without a repository the git-based fields keep their empty
// or false defaults.
RepoGuidanceContext collect_repo_guidance_context(const fs::path& repo, const std::vector<std::string>& changed) {
  RepoGuidanceContext facts;
  // libgit2 must be initialised before any other call into it.
  ensure_libgit2();
  auto opened = open_repository(repo);
  // The files are the working tree's, which core.worktree may put away from the git folder
  // registered in its place.
  const char* workdir = opened ? git_repository_workdir(opened->get()) : nullptr;
  // A bare repository has no working tree, and one that did not open has none to ask for; both
  // fall back to the given folder.
  const fs::path root = workdir ? fs::path(libgit2_folder(workdir)) : repo;
  const fs::path attributes_file = root / ".gitattributes";
  const fs::path ignore_file = root / ".gitignore";
  const std::string attributes = read_root_file(root, ".gitattributes").value_or("");
  const std::string ignore = read_root_file(root, ".gitignore").value_or("");
  std::set<std::string> tracked;
  for (const auto& line : meaningful_lines(attributes)) {
    auto tokens = split_white_runs(line);
    // The first piece is the file pattern, so the search starts at the second. "*.psd filter=lfs
    // diff=lfs -text" records "*.psd".
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      if (tokens[i].find("filter=lfs") != std::string_view::npos) {
        tracked.emplace(tokens[0]);
        break;
      }
    }
  }
  // Passing through a set leaves the patterns sorted and without repeats.
  facts.lfs_tracked_patterns.assign(tracked.begin(), tracked.end());
  std::set<std::string> existing_ignore;
  for (auto& line : meaningful_lines(ignore)) existing_ignore.insert(std::move(line));
  // Asked apart from reading: a linked or unreadable file gives no lines above but still exists,
  // and must not lead to advice to create one.
  facts.gitattributes_exists = root_file_exists(attributes_file);
  facts.gitignore_exists = root_file_exists(ignore_file);
  if (!opened) {
    facts.gitignore_suggestions = collect_gitignore_suggestions(root, existing_ignore);
    return facts;
  }
  git_repository* r = opened->get();
  facts.lfs_available = lfs_version_runs();
  facts.lfs_initialized = lfs_filter_configured(r);
  std::set<std::string> candidates;
  gather_candidates(r, changed, candidates);
  // Needs lfs_tracked_patterns filled in above; run earlier, it would report patterns LFS already
  // covers.
  facts.large_binary_patterns = find_large_binaries(root, candidates, facts.lfs_tracked_patterns);
  facts.gitignore_suggestions = collect_gitignore_suggestions(root, existing_ignore);
  facts.remote_likely_supports_lfs = any_remote_supports_lfs(r);
  return facts;
}

// The order of the blocks is the order of the advice: ignore rules, attributes, then LFS. Each
// block adds at most one action, except the last, which may add two.
std::vector<ProposedAction> collect_repo_guidance_actions(const fs::path& repo,
                                                          const std::vector<std::string>& changed) {
  const RepoGuidanceContext facts = collect_repo_guidance_context(repo, changed);
  const std::string binaries = summarize_patterns(facts.large_binary_patterns);
  const std::string ignores = summarize_patterns(facts.gitignore_suggestions);
  const std::string remote_hint =
      facts.remote_likely_supports_lfs
          ? "The configured remote is likely to support Git LFS."
          : "If your remote supports Git LFS, this is a good moment to enable it before the files grow further.";
  const bool tracked = !facts.lfs_tracked_patterns.empty();
  const bool large = !facts.large_binary_patterns.empty();
  std::vector<ProposedAction> out;
  // Concrete suggestions replace the baseline advice, so a repository with no .gitignore gets one
  // ignore action, not two. The missing file then shows only in the higher severity.
  if (!facts.gitignore_suggestions.empty()) {
    out.push_back(guidance_action(
        "Review .gitignore patterns for generated files", "",
        "Ostrel found common generated or machine-local paths (" + ignores +
            ") that are not covered by the repository ignore rules yet. Add them before they start polluting status "
            "and diffs.",
        "repo-hygiene", facts.gitignore_exists ? "medium" : "high", "", true));
  } else if (!facts.gitignore_exists) {
    out.push_back(guidance_action("Add a repository .gitignore baseline", "",
                                  "This repository has no .gitignore file yet, so generated artifacts and "
                                  "machine-local files can leak into status and commits.",
                                  "repo-hygiene", "medium", "", true));
  }
  if (!facts.gitattributes_exists) {
    out.push_back(guidance_action(
        "Add a repository .gitattributes baseline", "",
        large ? "This repository has no .gitattributes file yet, and Ostrel already sees likely binary patterns (" +
                    binaries +
                    "). Start with a portable baseline now so line endings stay consistent before you add LFS rules "
                    "for those files."
              : "This repository has no .gitattributes file yet, so line endings and binary/text handling can still "
                "depend on each developer machine or global Git config.",
        "repo-hygiene", large ? "high" : "medium", "", true));
  }
  // Tracked patterns come first because files already in LFS cannot be handled here without it. A
  // repository that also has large untracked binaries gets this one install advice, not both.
  if (tracked && !facts.lfs_available) {
    out.push_back(guidance_action("Install Git LFS for this repository", "",
                                  "This repository already tracks files with Git LFS (" +
                                      summarize_patterns(facts.lfs_tracked_patterns) +
                                      ") but Git LFS is not available on this machine. Install it, then reopen the "
                                      "repository or retry the operation.",
                                  "git-lfs", "high", "", true));
  } else if (!facts.lfs_available) {
    if (large)
      out.push_back(guidance_action(
          "Install Git LFS before committing large binaries", "",
          "Ostrel detected likely large binary files (" + binaries + ") that would be safer in Git LFS. " + remote_hint,
          "git-lfs", "high", "", true));
  } else {
    // Initialising comes before tracking, since the filters must be configured for a new track
    // rule to take effect. It is left out when nothing is tracked and nothing large was found.
    if (!facts.lfs_initialized && (tracked || large))
      out.push_back(guidance_action("Initialize Git LFS in this Git environment", "git lfs install",
                                    "Git LFS is available, but the current Git configuration does not expose the LFS "
                                    "clean/smudge filters yet. Running this once keeps LFS-backed files behaving "
                                    "consistently on this machine.",
                                    "git-lfs", "medium", "Run git lfs install", false));
    if (large)
      out.push_back(guidance_action("Track large binary files with Git LFS",
                                    "git lfs track " + join_spaces(facts.large_binary_patterns),
                                    "Ostrel detected likely large binary files (" + binaries +
                                        ") that are not tracked by LFS yet. This will update .gitattributes so future "
                                        "commits use Git LFS for those patterns.",
                                    "git-lfs", "medium", "Track with Git LFS", false));
  }
  return out;
}

// The default case has at least three patterns, so the count left over is never zero: three give
// "a, b and 1 more".
std::string summarize_patterns(const std::vector<std::string>& patterns) {
  switch (patterns.size()) {
    case 0: return "";
    case 1: return patterns[0];
    case 2: return patterns[0] + " and " + patterns[1];
    default: return patterns[0] + ", " + patterns[1] + " and " + std::to_string(patterns.size() - 2) + " more";
  }
}

bool remote_url_likely_supports_lfs(std::string_view url) {
  std::string_view trimmed = trim_unicode_white_space(url);
  if (trimmed.empty()) return false;
  const std::string lower = ascii_lower(trimmed);
  // Searched in the whole text, not just the host, so scp-like addresses, for which url_host finds
  // no host, are recognised as well.
  for (std::string_view marker :
       {"github.com", "gitlab.com", "bitbucket.org", "dev.azure.com", "visualstudio.com", "gitea", "forgejo"})
    if (lower.find(marker) != std::string::npos) return true;
  // Second try with shorter words, limited to the host so that a folder or repository name cannot
  // match them. A self-hosted "gitlab.internal" is accepted here, having missed "gitlab.com"
  // above.
  auto host = url_host(url);
  if (!host) return false;
  const std::string h = ascii_lower(*host);
  for (std::string_view word : {"github", "gitlab", "bitbucket", "azure", "gitea", "forgejo"})
    if (h.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace ostrel::git_core::hygiene
