/*
 * Builds the answer that shows a repository's two root rules files with suggested additions, and
 * writes both files back. Reading joins the facts from collect_repo_guidance_context with the
 * files' text, a fixed attributes baseline and the project kinds seen in the root folder.
 * Suggestions are compared with existing lines as exact text and are never written here; saving
 * stores just the texts passed in. Both directions resolve the working tree with tree_root_of
 * first, so they address the same two files.
 */
#include "hygiene/snapshot.h"

#include <algorithm>
#include <array>
#include <set>
#include <system_error>
#include <utility>

#include "hygiene/guidance.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "repo/registry.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::hygiene {

namespace {

// Names must match a file name in full, with case; suffixes match its end, for project files whose
// first part varies, such as "App.csproj".
struct StackMarkers {
  std::string_view stack;
  std::vector<std::string_view> names;
  std::vector<std::string_view> suffixes;
};

const std::array<StackMarkers, 7>& stack_markers() {
  static const std::array<StackMarkers, 7> table = {{
      {"node",
       {"package.json", "package-lock.json", "pnpm-lock.yaml", "yarn.lock", "tsconfig.json", "vite.config.ts",
        "vite.config.js"},
       {}},
      {"python", {"requirements.txt", "pyproject.toml", "Pipfile", "setup.py", "poetry.lock"}, {}},
      {"rust", {"Cargo.toml", "Cargo.lock"}, {}},
      {"go", {"go.mod", "go.sum"}, {}},
      {"java",
       {"pom.xml", "build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts", "gradlew"},
       {}},
      {"cpp", {"CMakeLists.txt", "meson.build", "Makefile", "conanfile.txt", "conanfile.py", "vcpkg.json"}, {}},
      {"dotnet",
       {"Directory.Build.props", "packages.config", "global.json", "NuGet.Config"},
       {".sln", ".csproj", ".fsproj", ".vbproj"}},
  }};
  return table;
}

// Looks at the root folder alone. The set reports a kind once, in ascending order, however many
// markers it has: package.json with yarn.lock gives a single "node". An unreadable folder gives an
// empty list.
std::vector<std::string> detect_stacks(const fs::path& repo) {
  std::set<std::string> found;
  std::error_code ec;
  fs::directory_iterator it(repo, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = lossy_utf8(it->path().filename().native());
    for (const auto& m : stack_markers()) {
      bool hit = std::find(m.names.begin(), m.names.end(), name) != m.names.end();
      for (auto suffix : m.suffixes) hit = hit || std::string_view(name).ends_with(suffix);
      if (hit) found.emplace(m.stack);
    }
  }
  return {found.begin(), found.end()};
}

// Existence and content are found separately, so a .gitignore that is a symbolic link is reported
// as existing with empty content.
void fill_file(gitclient::v1::RepoHygieneFile* out, const fs::path& file) {
  out->set_exists(root_file_exists(file));
  out->set_path(lossy_utf8(file.native()));
  out->set_content(read_root_file(file.parent_path(), file.filename().string()).value_or(""));
}

// Ends the text with exactly one line feed: "a\n\n" becomes "a\n". Text of white space alone
// becomes empty, which leaves an empty file and does not delete it.
std::string saved_text(std::string_view text) {
  std::string_view kept = trim_unicode_white_space_end(text);
  return kept.empty() ? std::string() : std::string(kept) + "\n";
}

Result<> write_root_file(const fs::path& file, std::string_view text) {
  // The working tree must still be there: the atomic write would otherwise create its folder.
  std::error_code ec;
  // The test also fails without an error when the path exists but is not a folder, which is why a
  // fallback reason is supplied.
  if (!fs::is_directory(file.parent_path(), ec))
    return internal_error((ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)).message());
  // Renaming over the name replaces a symbolic link itself, never the file it points to.
  if (auto written = write_file_atomic(file, saved_text(text), 0644); !written)
    return internal_error(std::string(os_reason_of(written.error())));
  return success();
}

}  // namespace

gitclient::v1::GetRepoHygieneResponse get_repo_hygiene_snapshot(const fs::path& repo) {
  gitclient::v1::GetRepoHygieneResponse out;
  const fs::path tree = repo::tree_root_of(repo);
  const fs::path ignore_file = tree / ".gitignore";
  const fs::path attributes_file = tree / ".gitattributes";
  // No changed paths are passed, so the search for large files relies on git status and the index.
  const RepoGuidanceContext facts = collect_repo_guidance_context(repo, {});
  fill_file(out.mutable_gitignore(), ignore_file);
  for (const auto& line : facts.gitignore_suggestions) out.mutable_gitignore()->add_suggested_lines(line);
  fill_file(out.mutable_gitattributes(), attributes_file);
  std::set<std::string> existing;
  // Reads the content stored by fill_file just above, so that call must come first.
  for (auto& line : meaningful_lines(out.gitattributes().content())) existing.insert(std::move(line));
  auto* attributes = out.mutable_gitattributes();
  for (std::string_view line : kAttributesBaseline)
    if (!existing.contains(std::string(line))) attributes->add_suggested_lines(std::string(line));
  // LFS lines are offered only where LFS can run, since without it the filter they name would not
  // work. The pattern "*.psd" gives "*.psd filter=lfs diff=lfs merge=lfs -text".
  if (facts.lfs_available) {
    for (const auto& pattern : facts.large_binary_patterns) {
      std::string line = pattern + " filter=lfs diff=lfs merge=lfs -text";
      if (!existing.contains(line)) attributes->add_suggested_lines(std::move(line));
    }
  }
  for (auto& stack : detect_stacks(tree)) out.add_detected_stacks(std::move(stack));
  out.set_lfs_available(facts.lfs_available);
  out.set_lfs_initialized(facts.lfs_initialized);
  out.set_remote_likely_supports_lfs(facts.remote_likely_supports_lfs);
  return out;
}

Result<> save_repo_hygiene_snapshot(const fs::path& repo, std::string_view gitignore, std::string_view gitattributes) {
  // Written in the tree: in a git folder registered in its place they would be no rules at all.
  const fs::path tree = repo::tree_root_of(repo);
  // The files are written one after the other. If the first write fails the second file is left
  // untouched; if the second fails the new .gitignore stays.
  if (auto r = write_root_file(tree / ".gitignore", gitignore); !r) return r;
  return write_root_file(tree / ".gitattributes", gitattributes);
}

}  // namespace ostrel::git_core::hygiene
