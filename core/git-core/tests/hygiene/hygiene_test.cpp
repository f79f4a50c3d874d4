// Repository hygiene and guidance: the pattern rules, the bounded walks, the guidance a repository
// gets, and the hygiene snapshot and save through the service, with git check-ignore and
// git check-attr as oracles for what a saved file means to git.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "hooks/proposed_actions.h"
#include "hygiene/guidance.h"
#include "hygiene/patterns.h"
#include "hygiene/snapshot.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/git/handles.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace gitclient::v1;
using namespace ostrel::git_core;
using namespace ostrel::git_core::hygiene;
using namespace ostrel::git_core::testing;

namespace {

// The constant is there for its initialiser, which registers the git environment during static
// initialisation, before the first test starts.
const auto kHygieneEnv = GitEnvironment().own_home().test_identity().add();

// libgit2 reads no system-wide configuration here (a machine's may set up the LFS filters), as
// the git children of these tests read none.
class NoSystemConfig : public ::testing::Environment {
  void SetUp() override {
    // The library has to be initialised before options can be set on it.
    ostrel::git::ensure_libgit2();
    // The path is only composed here and not created, so a configuration lookup in it finds no
    // file.
    const std::string none = (fs::temp_directory_path() / "ostrel-no-config-here").string();
    // The global level is not in this list, so libgit2 still looks for the user-level
    // configuration where it normally does.
    for (auto level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_PROGRAMDATA, GIT_CONFIG_LEVEL_XDG})
      git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, none.c_str());
  }
};
// Registered from a namespace-scope initialiser, so SetUp runs before the tests. The unique_ptr
// hands over ownership of the environment.
const auto kNoSystemConfig = ostrel::test_area::add_folder_environment(std::make_unique<NoSystemConfig>());

// Writes size copies of fill, with one NUL byte at zero_at when that offset lies inside the file.
// The NUL is what lets a file without a telling extension count as binary in these tests.
void write_sized(const fs::path& file, std::size_t size, char fill, std::size_t zero_at = std::string::npos) {
  std::string data(size, fill);
  // The default npos is the largest size_t, so it is never below size and the file stays free of
  // NUL bytes.
  if (zero_at < size) data[zero_at] = '\0';
  write(file, data);
}

// Keeps the order of the actions, so comparing the result checks the order of the advice as well
// as its presence.
std::vector<std::string> names_of(const std::vector<ProposedAction>& actions) {
  std::vector<std::string> out;
  for (const auto& a : actions) out.push_back(a.name());
  return out;
}

// PATH replaced for one scope; `git_only` leaves a folder holding only the git program, so the
// LFS extension is not available.
struct PathScope {
  // Copied into a string because setenv may invalidate the pointer getenv returned. An unset PATH
  // is saved as an empty one.
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The destructor body runs before the members are destroyed, so PATH no longer points at this
  // folder when it goes away.
  TempDir bin;
  explicit PathScope(bool git_only) {
    if (git_only) {
      // Git has to be located while the old PATH is still in force. The shell's answer ends in a
      // line feed, which would otherwise become part of the link target.
      std::string git_path = run({"sh", "-c", "command -v git"}).out;
      while (!git_path.empty() && git_path.back() == '\n') git_path.pop_back();
      // PATH then names a folder with a single entry, so git is found by name while a git-lfs
      // elsewhere on the old PATH is not.
      fs::create_symlink(git_path, bin.path / "git");
      ::setenv("PATH", bin.path.c_str(), 1);
    }
  }
  ~PathScope() { ::setenv("PATH", saved.c_str(), 1); }
};

// Git exits with a non-zero status when it cannot find the lfs subcommand. The answer depends on
// the PATH of the moment, so the tests ask outside any PathScope block.
bool lfs_installed() { return run({"git", "lfs", "version"}).status == 0; }

// ---- pattern rules ----

TEST(HygienePatterns, PathsExtensionsAndIgnoreLines) {
  // Backslashes turn into slashes; letter case and a leading "./" are kept, as the next check
  // shows.
  EXPECT_EQ(normalize_guidance_path("src\\app\\main.rs"), "src/app/main.rs");
  EXPECT_EQ(normalize_guidance_path("./Src/App"), "./Src/App");
  // The byte FF cannot occur in UTF-8 and becomes U+FFFD, which is EF BF BD. The literals are
  // split because "b" is a hexadecimal digit and would otherwise be read as part of the escape.
  EXPECT_EQ(normalize_guidance_path("a\xff"
                                    "b"),
            "a\xEF\xBF\xBD"
            "b");
  // The lookup is exact and in lower case: "png" is known, "PNG" is not. Some common formats such
  // as gif and iso are deliberately outside the list.
  for (const char* yes : {"png", "parquet", "7z", "woff2", "blend"}) EXPECT_TRUE(known_binary_extension(yes)) << yes;
  for (const char* no : {"PNG", "gif", "svg", "webp", "iso", "tgz", ""}) EXPECT_FALSE(known_binary_extension(no)) << no;

  // Components are matched without regard to case, and a match on a parent folder is enough:
  // ".mypy_cache/x" gives ".mypy_cache/". The ".next" rule looks at the start of the whole path,
  // so ".next-env.d.ts" matches and "web/.next" does not. ".env" must match in full, which leaves
  // ".env.local" and ".envrc" without a pattern.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {{"web/Node_Modules", "node_modules/"},
                                                                                 {".DS_STORE", ".DS_Store"},
                                                                                 {"THUMBS.DB", "Thumbs.db"},
                                                                                 {"ERROR.LOG", "*.log"},
                                                                                 {".log", "*.log"},
                                                                                 {".next-env.d.ts", ".next/"},
                                                                                 {".env", ".env"},
                                                                                 {".env.local", std::nullopt},
                                                                                 {".envrc", std::nullopt},
                                                                                 {"README.md", std::nullopt},
                                                                                 {"", std::nullopt},
                                                                                 {"/", std::nullopt},
                                                                                 {"a/..", std::nullopt},
                                                                                 {"x\\dist", "dist/"},
                                                                                 {"build/", "build/"},
                                                                                 {"web/.next", std::nullopt},
                                                                                 {".mypy_cache/x", ".mypy_cache/"}};
  // An empty optional means no pattern, so one comparison covers both outcomes; the path in the
  // message tells which row failed.
  for (const auto& [path, want] : cases) EXPECT_EQ(likely_gitignore_pattern(path), want) << path;
}

TEST(HygienePatterns, SuggestionWalk) {
  TempDir d;
  fs::create_directories(d.path / "node_modules" / "x");
  write(d.path / "npm-debug.log", "x");
  // The second argument holds the patterns already present. "node_modules/" is among them, so only
  // the log file is left to suggest.
  EXPECT_EQ(collect_gitignore_suggestions(d.path, {"node_modules/"}), std::vector<std::string>{"*.log"});
  // Present patterns are compared literally: "node_modules" without the slash does not count as
  // "node_modules/", so the suggestion comes back.
  EXPECT_EQ(collect_gitignore_suggestions(d.path, {"node_modules"}),
            (std::vector<std::string>{"*.log", "node_modules/"}));

  // A folder without a pattern is entered; a folder with one is not.
  TempDir e;
  // The match lies three levels down, below two folders that have no pattern of their own.
  fs::create_directories(e.path / "vendor" / "pkg" / "__pycache__");
  // "build" already yields a pattern and is not entered, so the ".venv" inside it must not appear.
  fs::create_directories(e.path / "build" / ".venv");
  // The ".git" folder is not searched, so "coverage" inside it gives nothing.
  fs::create_directories(e.path / ".git" / "coverage");
  // The result is in byte order of the patterns and not in order of depth: "_" sorts before "b",
  // although "__pycache__" lies deeper than "build".
  EXPECT_EQ(collect_gitignore_suggestions(e.path, {}), (std::vector<std::string>{"__pycache__/", "build/"}));

  // Folder names of 40 bytes are not entered; 39 bytes are.
  TempDir n;
  fs::create_directories(n.path / std::string(40, 'a') / "dist");
  fs::create_directories(n.path / std::string(39, 'b') / "target");
  EXPECT_EQ(collect_gitignore_suggestions(n.path, {}), std::vector<std::string>{"target/"});

  // Seven generated names: six patterns at most.
  TempDir s;
  for (const char* name : {"node_modules", "target", "dist", "build", "coverage", "__pycache__", ".venv"})
    fs::create_directories(s.path / name);
  // Only the count is checked, so which of the seven names is dropped is left open.
  EXPECT_EQ(collect_gitignore_suggestions(s.path, {}).size(), 6u);
}

TEST(HygienePatterns, SummariesAndRemoteHosts) {
  // Up to two patterns are written out and the rest are counted: five patterns name "a" and "b"
  // and leave 5 - 2 = 3 more.
  EXPECT_EQ(summarize_patterns({}), "");
  EXPECT_EQ(summarize_patterns({"dist/"}), "dist/");
  EXPECT_EQ(summarize_patterns({"dist/", "target/"}), "dist/ and target/");
  EXPECT_EQ(summarize_patterns({"dist/", "target/", "build/"}), "dist/, target/ and 1 more");
  EXPECT_EQ(summarize_patterns({"a", "b", "c", "d", "e"}), "a, b and 3 more");

  const std::vector<std::pair<std::string, bool>> urls = {
      {"   ", false},
      {"https://github.com/o/r.git", true},
      {"git@github.com:o/r.git", true},
      {"https://code.example.org/gitea/r", true},
      {"git@my-forgejo:o/r", true},
      {"git@gitlab.internal:o/r.git", false},
      {"https://gitlab.internal.example/o/r", true},
      {"ssh://git@GitLab.corp:2222/o/r", true},
      {"https://user@bitbucket.corp.example/r", true},
      {"/srv/git/r.git", false},
      {"https://example.org/github-mirror/r", false},
      {"https://dev.AZURE.com/o/p/_git/r", true},
  };
  for (const auto& [url, want] : urls) EXPECT_EQ(remote_url_likely_supports_lfs(url), want) << url;
}

// ---- guidance ----

TEST(HygieneGuidance, LargeBinariesTrackedPatternsAndBounds) {
  RepoFixture f;
  // Covers the parsing: a comment, a pattern line with blanks around it, and a line without the
  // LFS filter. Only "*.psd" may come out as tracked.
  write(f.repo / ".gitattributes", "# art\n  *.psd filter=lfs diff=lfs merge=lfs -text  \n*.txt text\n");
  // 2 << 20 is 2 MiB, large enough to be reported, but the tracked "*.psd" covers it in spite of
  // the upper-case extension.
  write_sized(f.repo / "art" / "cover.PSD", 2 << 20, 'p');
  // 600 << 10 is 614400 bytes, above the size limit; the extension makes it a binary.
  write_sized(f.repo / "data" / "model.bin", 600 << 10, 'm');
  // There is no extension to go by, so the NUL at offset 100 marks the content as binary, and the
  // pattern is the file name itself.
  write_sized(f.repo / "dump", 600 << 10, 'd', 100);
  // As large as the dump, but without a NUL and without a binary extension, so it is not reported.
  write_sized(f.repo / "notes.txt", 600 << 10, 'a');
  // A known binary extension is not enough: at 100 KiB this file stays below the size limit.
  write_sized(f.repo / "photo.png", 100 << 10, 'x');
  auto facts = collect_repo_guidance_context(f.repo, {});
  EXPECT_EQ(facts.lfs_tracked_patterns, std::vector<std::string>{"*.psd"});
  EXPECT_EQ(facts.large_binary_patterns, (std::vector<std::string>{"*.bin", "dump"}));
  EXPECT_TRUE(facts.gitattributes_exists);
  EXPECT_FALSE(facts.gitignore_exists);

  // Candidates in ascending order; the search stops at four patterns (e.zip is never looked at).
  RepoFixture five;
  // The files contain no NUL byte, so it is their extension and size that qualify them, and a
  // fifth pattern would be available if the search went on.
  for (const char* name : {"a.bin", "b.dll", "c.exe", "d.jar", "e.zip"}) write_sized(five.repo / name, 600 << 10, 'z');
  EXPECT_EQ(collect_repo_guidance_context(five.repo, {}).large_binary_patterns,
            (std::vector<std::string>{"*.bin", "*.dll", "*.exe", "*.jar"}));

  // A committed large file is found through the index; a changed path given by the caller too.
  RepoFixture committed;
  // Once committed, the file no longer shows up as a change, so a search of changed files alone
  // would miss it.
  write_sized(committed.repo / "lib" / "x.so", 600 << 10, 's');
  git(committed.repo, {"add", "."});
  git(committed.repo, {"commit", "-qm", "so"});
  // The caller's path uses a backslash and names the same file as the index entry; the pattern
  // still appears once.
  EXPECT_EQ(collect_repo_guidance_context(committed.repo, {"lib\\x.so"}).large_binary_patterns,
            std::vector<std::string>{"*.so"});

  // Not a repository: files and suggestions only.
  TempDir plain;
  fs::create_directories(plain.path / "dist");
  write_sized(plain.path / "big.bin", 600 << 10, 'b');
  // The large file is not reported here, because the binary search and the LFS check need a
  // repository. The suggestion walk needs only a folder.
  auto loose = collect_repo_guidance_context(plain.path, {});
  EXPECT_TRUE(loose.large_binary_patterns.empty());
  EXPECT_EQ(loose.gitignore_suggestions, std::vector<std::string>{"dist/"});
  EXPECT_FALSE(loose.lfs_available);
}

// A committed link to a folder outside the tree: neither the large-binary search (a changed path
// beyond the link included) nor the suggestion walk reads or lists what lies behind it.
TEST(HygieneGuidance, NothingBeyondACommittedLinkToAFolderIsRead) {
  RepoFixture f;
  TempDir outside;
  // Large and with a NUL byte, so it would be reported if the search followed the link.
  write_sized(outside.path / "big.dat", 600 << 10, 'd', 100);
  fs::create_directories(outside.path / "node_modules" / "x");
  // Git records the link itself as an entry and nothing of what lies behind it, so the index holds
  // "out" but no path below it.
  fs::create_symlink(outside.path, f.repo / "out");
  write(f.repo / "keep.txt", "k\n");
  git(f.repo, {"add", "."});
  git(f.repo, {"commit", "-qm", "link"});
  // These paths resolve on disk through the link, so the collector has to notice the link on the
  // way and not just test whether the file exists.
  auto facts = collect_repo_guidance_context(f.repo, {"out/big.dat", "out/node_modules/x"});
  EXPECT_EQ(facts.large_binary_patterns, std::vector<std::string>{});
  EXPECT_EQ(facts.gitignore_suggestions, std::vector<std::string>{});
  // The same file inside the tree is found.
  write_sized(f.repo / "in" / "big.dat", 600 << 10, 'd', 100);
  // This is the control: size, content and extension are the same as before, so the empty result
  // above came from the link and not from the file.
  EXPECT_EQ(collect_repo_guidance_context(f.repo, {"in/big.dat"}).large_binary_patterns,
            std::vector<std::string>{"*.dat"});
}

TEST(HygieneGuidance, ActionsInCatalogueOrder) {
  {
    RepoFixture f;
    // Declared after the fixture and so destroyed before it, which puts the old PATH back before
    // the repository is removed.
    PathScope no_lfs(true);
    // LFS is missing here too, but without a large binary or a tracked pattern there is no reason
    // to advise installing it.
    EXPECT_EQ(
        names_of(collect_repo_guidance_actions(f.repo, {})),
        (std::vector<std::string>{"Add a repository .gitignore baseline", "Add a repository .gitattributes baseline"}));
  }
  {
    // Without LFS, large binaries and a remote on a self-hosted GitLab.
    RepoFixture f;
    // Git only records the URL and contacts nothing. The host in it is what adds the sentence
    // about the remote to the description checked below.
    git(f.repo, {"remote", "add", "origin", "https://gitlab.corp.example/team/r.git"});
    // With a ".gitignore" present, the advice changes from adding a baseline to reviewing the
    // patterns.
    write(f.repo / ".gitignore", "x\n");
    fs::create_directories(f.repo / "node_modules");
    write_sized(f.repo / "model.onnx", 600 << 10, 'o');
    PathScope no_lfs(true);
    auto actions = collect_repo_guidance_actions(f.repo, {});
    // An ASSERT, because the lines below index into the list and must not run when it is shorter.
    ASSERT_EQ(names_of(actions), (std::vector<std::string>{"Review .gitignore patterns for generated files",
                                                           "Add a repository .gitattributes baseline",
                                                           "Install Git LFS before committing large binaries"}));
    EXPECT_EQ(actions[0].severity(), "medium");
    EXPECT_TRUE(actions[0].description().find("(node_modules/)") != std::string::npos) << actions[0].description();
    EXPECT_EQ(actions[1].severity(), "high");
    EXPECT_EQ(
        actions[2].description(),
        "Ostrel detected likely large binary files (*.onnx) that would be safer in Git LFS. The configured remote "
        "is likely to support Git LFS.");
    // Advice that only guides has no command, so there is nothing for the application to run.
    EXPECT_TRUE(actions[2].guide_only());
    EXPECT_TRUE(actions[2].run().empty());
    // Tracked patterns without LFS: only the install advice, whatever else holds.
    write(f.repo / ".gitattributes", "*.onnx filter=lfs -text\n");
    EXPECT_EQ(names_of(collect_repo_guidance_actions(f.repo, {})),
              (std::vector<std::string>{"Review .gitignore patterns for generated files",
                                        "Install Git LFS for this repository"}));
  }
  // The skip leaves the test here; the blocks above need no LFS and have already been checked on a
  // machine without it.
  if (!lfs_installed()) GTEST_SKIP() << "git-lfs is not installed";
  {
    RepoFixture f;
    // Both files exist and "x" leaves no generated folder unignored, so the remaining advice can
    // only concern LFS.
    write(f.repo / ".gitignore", "x\n");
    write(f.repo / ".gitattributes", "* text=auto\n");
    EXPECT_TRUE(collect_repo_guidance_actions(f.repo, {}).empty()) << "LFS not initialised, nothing to track";
    write_sized(f.repo / "a.psd", 600 << 10, 'p');
    write_sized(f.repo / "b.zip", 600 << 10, 'z');
    auto actions = collect_repo_guidance_actions(f.repo, {});
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].name(), "Initialize Git LFS in this Git environment");
    EXPECT_EQ(actions[0].run(), "git lfs install");
    EXPECT_EQ(actions[0].primary_label(), "Run git lfs install");
    // The patterns follow each other in one command, in the same ascending order as the
    // large-binary search reports them.
    EXPECT_EQ(actions[1].run(), "git lfs track *.psd *.zip");
    EXPECT_FALSE(actions[1].guide_only());
    // Initialised in the repository's configuration: only the tracking advice remains.
    git(f.repo, {"config", "filter.lfs.process", "git-lfs filter-process"});
    EXPECT_EQ(names_of(collect_repo_guidance_actions(f.repo, {})),
              std::vector<std::string>{"Track large binary files with Git LFS"});
  }
}

// ---- snapshot and save through the service ----

struct HygieneFixture : RepoFixture {
  // The base class has built the context and the repository by the time this body runs, so both
  // can be used for the registration.
  HygieneFixture() { id = repo::register_repo(ctx, repo); }
  // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value; after a
  // failed call the response is returned as it stands.
  GetRepoHygieneResponse get() {
    GetRepoHygieneRequest req;
    req.mutable_repo_id()->set_value(id);
    GetRepoHygieneResponse resp;
    grpc::Status s = svc.GetRepoHygiene(nullptr, &req, &resp);
    EXPECT_TRUE(s.ok()) << s.error_message();
    return resp;
  }
  // Returns the status unchecked, since some tests expect the save to fail. Both texts are set on
  // each call, so an empty argument asks for an empty file.
  grpc::Status save(const std::string& ignore, const std::string& attributes) {
    SaveRepoHygieneRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_gitignore_content(ignore);
    req.set_gitattributes_content(attributes);
    SaveRepoHygieneResponse resp;
    return svc.SaveRepoHygiene(nullptr, &req, &resp);
  }
};

// Copies the lines out, so the result stays valid when the argument belongs to a temporary
// response.
std::vector<std::string> lines_of(const RepoHygieneFile& f) {
  return {f.suggested_lines().begin(), f.suggested_lines().end()};
}

TEST(HygieneSnapshot, FilesSuggestionsAndStacks) {
  HygieneFixture f;
  auto empty = f.get();
  EXPECT_FALSE(empty.gitignore().exists());
  // The path is reported even though the file does not exist yet.
  EXPECT_EQ(empty.gitignore().path(), (f.repo / ".gitignore").string());
  EXPECT_EQ(empty.gitattributes().content(), "");
  EXPECT_EQ(lines_of(empty.gitattributes()), (std::vector<std::string>{"* text=auto", "*.sh text eol=lf",
                                                                       "*.bat text eol=crlf", "*.ps1 text eol=crlf"}));
  EXPECT_EQ(empty.detected_stacks_size(), 0);

  // Trimmed exact lines count; comments and longer lines do not.
  write(f.repo / ".gitattributes", "  * text=auto  \n# *.sh text eol=lf\n*.bat text eol=crlf extra\r\n");
  // The stack markers are recognised by file name alone, so empty files are enough.
  // "cargo.lock.bak" is a near miss that must add nothing.
  write(f.repo / "Cargo.toml", "");
  write(f.repo / "package.json", "{}");
  write(f.repo / "App.csproj", "");
  write(f.repo / "cargo.lock.bak", "");
  fs::create_directories(f.repo / "coverage");
  auto got = f.get();
  EXPECT_TRUE(got.gitattributes().exists());
  // The content is passed on unchanged, including the blanks and the carriage return that the line
  // comparison ignores.
  EXPECT_EQ(got.gitattributes().content(), slurp(f.repo / ".gitattributes"));
  // Only "* text=auto" is dropped. The "*.sh" line sits in a comment and the "*.bat" line has an
  // extra word, so both are still suggested.
  EXPECT_EQ(lines_of(got.gitattributes()),
            (std::vector<std::string>{"*.sh text eol=lf", "*.bat text eol=crlf", "*.ps1 text eol=crlf"}));
  EXPECT_EQ(lines_of(got.gitignore()), std::vector<std::string>{"coverage/"});
  // The stacks come back in alphabetical order, not in the order the files were written.
  EXPECT_EQ(std::vector<std::string>(got.detected_stacks().begin(), got.detected_stacks().end()),
            (std::vector<std::string>{"dotnet", "node", "rust"}));

  TempDir other;
  // Marker names are case-sensitive: neither "cargo.toml" nor "App.CSPROJ" is recognised.
  for (const char* name : {"cargo.toml", "App.CSPROJ"}) write(other.path / name, "");
  EXPECT_EQ(get_repo_hygiene_snapshot(other.path).detected_stacks_size(), 0);
}

TEST(HygieneSnapshot, LfsLinesOnlyWhenLfsIsAvailable) {
  HygieneFixture f;
  write_sized(f.repo / "a.psd", 600 << 10, 'p');
  write_sized(f.repo / "b.zip", 600 << 10, 'z');
  {
    PathScope no_lfs(true);
    // Just the four default lines; the two large files add nothing while LFS is unavailable.
    EXPECT_EQ(lines_of(f.get().gitattributes()).size(), 4u);
  }
  if (!lfs_installed()) GTEST_SKIP() << "git-lfs is not installed";
  auto lines = lines_of(f.get().gitattributes());
  // The LFS lines follow the four defaults, hence the indexes 4 and 5 and the need to stop here if
  // the count is wrong.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[4], "*.psd filter=lfs diff=lfs merge=lfs -text");
  EXPECT_EQ(lines[5], "*.zip filter=lfs diff=lfs merge=lfs -text");
  // Accepting the suggestions gives what git means by them.
  std::string attributes;
  for (const auto& l : lines) attributes += l + "\n";
  ASSERT_TRUE(f.save("", attributes).ok());
  // In a gitattributes file the last matching line wins, so "-text" for "*.psd" overrides "*
  // text=auto" from the first line. "run.sh" need not exist, since check-attr works on path names.
  EXPECT_EQ(run({"git", "check-attr", "filter", "text", "--", "a.psd", "run.sh"}, f.repo).out,
            "a.psd: filter: lfs\na.psd: text: unset\nrun.sh: filter: unspecified\nrun.sh: text: set\n");
  // The saved file now contains each suggested line, so nothing is left to suggest.
  EXPECT_EQ(lines_of(f.get().gitattributes()).size(), 0u);
}

TEST(HygieneSnapshot, SaveWritesWhatGitReadsAndSendsGuidance) {
  HygieneFixture f;
  // Subscribed before the save, so the message the save sends cannot be missed.
  auto sub = f.ctx.proposed_actions->subscribe(f.id);
  // Trailing blank lines and spaces shrink to a single line feed, and a text without a final line
  // feed gets one.
  ASSERT_TRUE(f.save("node_modules/\n\n\n   ", "*.sh text eol=lf").ok());
  EXPECT_EQ(slurp(f.repo / ".gitignore"), "node_modules/\n");
  EXPECT_EQ(slurp(f.repo / ".gitattributes"), "*.sh text eol=lf\n");
  fs::create_directories(f.repo / "node_modules");
  write(f.repo / "node_modules" / "m.js", "");
  // check-ignore prints only the paths that are ignored, so "src/m.js" is missing from its output.
  EXPECT_EQ(run({"git", "check-ignore", "node_modules/m.js", "src/m.js"}, f.repo).out, "node_modules/m.js\n");
  EXPECT_EQ(run({"git", "check-attr", "eol", "--", "x.sh"}, f.repo).out, "x.sh: eol: lf\n");
  // The deadline makes a missing message fail the check below instead of blocking the test.
  auto n = sub->next(std::chrono::steady_clock::now() + std::chrono::seconds(5));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->repo_id().value(), f.id);

  // Guidance settled: the empty list still goes out.
  ASSERT_TRUE(f.save("node_modules/", "* text=auto").ok());
  n = sub->next(std::chrono::steady_clock::now() + std::chrono::seconds(5));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->actions_size(), 0);
  // An empty text empties the file; it stays.
  ASSERT_TRUE(f.save("", "").ok());
  EXPECT_TRUE(fs::exists(f.repo / ".gitignore"));
  EXPECT_EQ(slurp(f.repo / ".gitignore"), "");
  EXPECT_EQ(slurp(f.repo / ".gitattributes"), "");
}

TEST(HygieneSnapshot, FailuresAndLinksChangeNothingOutside) {
  HygieneFixture f;
  auto sub = f.ctx.proposed_actions->subscribe(f.id);
  // ".gitignore" that cannot be replaced (a folder): INTERNAL with the system's text, no
  // ".gitattributes", nothing sent.
  fs::create_directories(f.repo / ".gitignore" / "keep");
  // The folder is not empty and cannot be replaced by a file, so the first of the two writes
  // fails.
  grpc::Status s = f.save("x", "y");
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(s.error_message(), std::strerror(EISDIR));
  // Shows the order of the save: ".gitignore" goes first, and its failure ends the save before
  // ".gitattributes" is touched.
  EXPECT_FALSE(fs::exists(f.repo / ".gitattributes"));
  // That nothing was sent can only be seen by letting a wait run out; it is kept short because it
  // costs its full length on success.
  EXPECT_FALSE(sub->next(std::chrono::steady_clock::now() + std::chrono::milliseconds(200)));
  // A folder of that name counts as existing as well.
  EXPECT_TRUE(f.get().gitignore().exists());
  fs::remove_all(f.repo / ".gitignore");

  // A linked ".gitignore" is neither read nor written through.
  TempDir outside;
  write(outside.path / "secret", "outside\n");
  fs::create_symlink(outside.path / "secret", f.repo / ".gitignore");
  // The target has text, so an empty content shows that the link was not followed.
  EXPECT_EQ(f.get().gitignore().content(), "");
  ASSERT_TRUE(f.save("dist/", "").ok());
  EXPECT_EQ(slurp(outside.path / "secret"), "outside\n");
  // The save put a regular file in the place of the link, which is why the target kept its text.
  EXPECT_FALSE(fs::is_symlink(f.repo / ".gitignore"));
  EXPECT_EQ(slurp(f.repo / ".gitignore"), "dist/\n");

  // Non-UTF-8 content reads as empty.
  write(f.repo / ".gitattributes", "\xff\xfe");
  EXPECT_EQ(f.get().gitattributes().content(), "");

  GetRepoHygieneRequest bare;
  GetRepoHygieneResponse resp;
  // A request without the field is answered with the field's name, while an id that is set but
  // unknown gives NOT_FOUND and "repo".
  EXPECT_EQ(f.svc.GetRepoHygiene(nullptr, &bare, &resp).error_message(), "repo_id");
  bare.mutable_repo_id()->set_value("unknown");
  s = f.svc.GetRepoHygiene(nullptr, &bare, &resp);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(s.error_message(), "repo");
  SaveRepoHygieneRequest save;
  SaveRepoHygieneResponse saved;
  EXPECT_EQ(f.svc.SaveRepoHygiene(nullptr, &save, &saved).error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  // An id that is set but empty counts as given and is looked up, so the message is "repo" and not
  // "repo_id".
  save.mutable_repo_id()->set_value("");
  EXPECT_EQ(f.svc.SaveRepoHygiene(nullptr, &save, &saved).error_message(), "repo");

  // A working tree removed since it was registered is not made again by a save.
  fs::remove_all(f.repo);
  // The id is still registered, so the request gets as far as the write, which fails because the
  // folder is gone.
  s = f.save("x", "y");
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(s.error_message(), std::strerror(ENOENT));
  EXPECT_FALSE(fs::exists(f.repo));
}

TEST(HygieneProposedActions, CurrentGuidanceRunsOnlyAsProposed) {
  if (!lfs_installed()) GTEST_SKIP() << "git-lfs is not installed";
  HygieneFixture f;
  write(f.repo / ".gitignore", "x\n");
  write(f.repo / ".gitattributes", "* text=auto\n");
  write_sized(f.repo / "a.psd", 600 << 10, 'p');
  // Sends only the name and the command, the two values these checks vary, and returns the status
  // for the caller to judge.
  auto run_action = [&](const std::string& name, const std::string& run) {
    RunProposedActionRequest req;
    req.mutable_repo_id()->set_value(f.id);
    req.mutable_action()->set_name(name);
    req.mutable_action()->set_run(run);
    RunProposedActionResponse resp;
    return f.svc.RunProposedAction(nullptr, &req, &resp);
  };
  // Never sent to a stream, but proposed now: it runs; a changed command does not.
  EXPECT_EQ(run_action("Track large binary files with Git LFS", "git lfs track *.psd *.zip").error_code(),
            grpc::StatusCode::FAILED_PRECONDITION);
  // The only large file is "a.psd", so the current proposal has no "*.zip". The name alone does
  // not make the command acceptable, and the refusal leaves the file as it was.
  EXPECT_EQ(slurp(f.repo / ".gitattributes"), "* text=auto\n");
  grpc::Status s = run_action("Track large binary files with Git LFS", "git lfs track *.psd");
  ASSERT_TRUE(s.ok()) << s.error_message();
  // Git itself confirms the effect: the command added the LFS filter for "*.psd" to the
  // attributes.
  EXPECT_EQ(run({"git", "check-attr", "filter", "--", "a.psd"}, f.repo).out, "a.psd: filter: lfs\n");
}

}  // namespace
