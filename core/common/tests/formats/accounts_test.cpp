/*
 * Checks how the forge account preferences and the repo remote account bindings are read, looked
 * up, changed and written back. The fixture tests go through real files: they plant bytes under a
 * private run directory, call a loader or writer, and compare records, error texts or file bytes.
 * The plain tests work on vectors in memory, where later records count as newer, so lookups are
 * expected to prefer the last match and upserts to append. Keys are compared after normalising,
 * while loading and saving leave records as they stand. The fixture steers the library through a
 * process-wide environment variable, so a test that changes its run directory must set both the
 * member and the variable.
 */
#include "ostrel/formats/accounts.h"
#include "ostrel/formats/account_writers.h"
#include "ostrel/common/run_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace ostrel::formats {
namespace {

// Gives each test its own run directory through OSTREL_RUN_DIR and restores the variable after.
class AccountFilesTest : public ::testing::Test {
 protected:
  // Leaves the run directory named but not created, since the path tests check that the library
  // makes it. The old variable has to be read before use_run_dir overwrites it.
  void SetUp() override {
    // The text is copied at once because the pointer from getenv may stop being valid after a
    // later setenv. A variable that is set but empty is kept as an empty string, which differs
    // from no value.
    if (const char* old = std::getenv("OSTREL_RUN_DIR")) saved_ = old;
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and tmpl
    // holds the real folder name afterwards.
    std::string tmpl = (fs::temp_directory_path() / "ostrel-accounts-XXXXXX").string();
    // A fatal failure here skips the test body, but TearDown still runs, so it has to cope with an
    // empty root_.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    run_dir_ = root_ / "run";
    use_run_dir(run_dir_);
  }

  // Puts back either the old value or the absence of one, so that an unset variable does not come
  // back as an empty string.
  void TearDown() override {
    if (saved_) {
      ::setenv("OSTREL_RUN_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("OSTREL_RUN_DIR");
    }
    // With an error code, remove_all reports a failed cleanup there instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Changes the environment of the whole process, so call it before starting threads that may read
  // it. setenv copies the text, so dir need not outlive the call.
  static void use_run_dir(const fs::path& dir) { ::setenv("OSTREL_RUN_DIR", dir.c_str(), 1); }

  // Both expected paths are built from run_dir_ at the time of the call, so they follow a test
  // that moves it, provided the test calls use_run_dir as well.
  fs::path preferences_file() const { return run_dir_ / "integrations" / "forge-account-preferences.json"; }
  fs::path bindings_file() const { return run_dir_ / "integrations" / "repo-remote-account-bindings.json"; }

  // Plants raw bytes without the library's writers, which lets tests store malformed text.
  // Truncating matters in the table loops, where a short case may follow a longer one. The stream
  // closes on return, so a loader called next sees the full text.
  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }

  // Parent of what the fixture tests create; TearDown deletes it with its contents.
  fs::path root_;
  fs::path run_dir_;

 private:
  // Empty means the variable was not set before the test.
  std::optional<std::string> saved_;
};

TEST_F(AccountFilesTest, PathsCreateRunDirectoryButNotIntegrations) {
  // Neither a nor b exists yet, so asking for a path must create the missing parents too.
  run_dir_ = root_ / "a" / "b" / "run";
  use_run_dir(run_dir_);
  EXPECT_EQ(forge_account_preferences_path().value(), preferences_file());
  EXPECT_EQ(repo_remote_account_bindings_path().value(), bindings_file());
  EXPECT_TRUE(fs::is_directory(run_dir_));
  // Asking for a path must not create the folder of the files; loading alone would otherwise leave
  // an empty folder behind.
  EXPECT_FALSE(fs::exists(run_dir_ / "integrations"));
}

TEST_F(AccountFilesTest, MissingFilesLoadAsEmptyLists) {
  EXPECT_TRUE(load_forge_account_preferences().value().accounts.empty());
  EXPECT_TRUE(load_repo_remote_account_bindings().value().bindings.empty());
  // The first pair of loads ran with no integrations folder, the next pair runs with the folder
  // but no files. Both states mean that nothing has been stored yet.
  fs::create_directories(run_dir_ / "integrations");
  EXPECT_TRUE(load_forge_account_preferences().value().accounts.empty());
  EXPECT_TRUE(load_repo_remote_account_bindings().value().bindings.empty());
}

TEST_F(AccountFilesTest, EmptyDocumentsLoadAsEmptyLists) {
  // Keys are case-sensitive: "Accounts" counts as an unknown key, so its malformed record is
  // skipped instead of being refused.
  for (const char* text : {"{}", "{\"accounts\": []}", " \n{ }\n\t ", "{\"Accounts\": [{\"x\": 1}]}"}) {
    write(preferences_file(), text);
    EXPECT_TRUE(load_forge_account_preferences().value().accounts.empty()) << text;
  }
}

TEST_F(AccountFilesTest, LoadsRecordsInFileOrderExactlyAsStored) {
  // Unknown keys are skipped at the top level and inside a record, whatever they hold. The number
  // under "host" inside "extra" must not be taken for the record's own host, and the second record
  // shows that field order is free.
  write(preferences_file(), R"({
  "version": {"nested": [1, {"deep": null}]},
  "accounts": [
    {"provider_id": " GitHub ", "host": "HTTPS://GitHub.com/", "credential_id": "  cred-1 ", "note": [true]},
    {"credential_id": "cred-\u00e9\n\"2\"", "extra": {"host": 5}, "host": "gitlab.com", "provider_id": "gitlab"}
  ],
  "trailing": 1.5e3
})");
  // The list is held by value because the temporary result is gone at the end of this statement.
  auto accounts = load_forge_account_preferences().value().accounts;
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].provider_id, " GitHub ");
  EXPECT_EQ(accounts[0].host, "HTTPS://GitHub.com/");
  EXPECT_EQ(accounts[0].credential_id, "  cred-1 ");
  EXPECT_EQ(accounts[1].provider_id, "gitlab");
  EXPECT_EQ(accounts[1].host, "gitlab.com");
  EXPECT_EQ(accounts[1].credential_id, "cred-\xC3\xA9\n\"2\"");

  // An empty credential_id is valid data here, although leaving the field out is an error.
  write(bindings_file(), R"({"bindings": [
    {"repo_id": "r1", "remote_name": "origin", "provider_id": "github", "host": "github.com", "credential_id": ""},
    {"repo_id": "r2", "remote_name": "upstream", "provider_id": "gitea", "host": "gitea.internal", "credential_id": "c2"}
  ]})");
  auto bindings = load_repo_remote_account_bindings().value().bindings;
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(bindings[0].repo_id, "r1");
  EXPECT_EQ(bindings[0].remote_name, "origin");
  EXPECT_EQ(bindings[0].provider_id, "github");
  EXPECT_EQ(bindings[0].host, "github.com");
  EXPECT_EQ(bindings[0].credential_id, "");
  EXPECT_EQ(bindings[1].repo_id, "r2");
  EXPECT_EQ(bindings[1].remote_name, "upstream");
  EXPECT_EQ(bindings[1].credential_id, "c2");
}

// One malformed document and a fragment of the message it must cause.
struct BadContent {
  std::string text;
  std::string problem;  // must appear in the message after the prefix
};

// Shared by both loaders, whose results differ only in the file type. A failed ASSERT leaves this
// helper but not the caller's loop, so the remaining cases still run.
template <class File>
void expect_invalid(const Result<File>& loaded, const std::string& prefix, const BadContent& c) {
  ASSERT_FALSE(loaded.ok()) << "loaded: " << c.text;
  EXPECT_EQ(loaded.error().code, ErrorCode::kInternal) << c.text;
  const std::string& what = loaded.error().message;
  // rfind limited to position 0 is a starts-with test: it gives 0 if the message begins with the
  // prefix and npos otherwise.
  EXPECT_EQ(what.rfind(prefix, 0), 0u) << what;
  EXPECT_NE(what.find(c.problem), std::string::npos) << "text: " << c.text << "\nmessage: " << what;
  // Checks merely that a position is given; ProblemsNameTheirLineAndColumn pins the exact numbers.
  EXPECT_NE(what.find(" line "), std::string::npos) << what;
}

TEST_F(AccountFilesTest, MalformedPreferencesAreInvalidData) {
  // A file that exists but is empty or blank is an error, unlike a missing one. Strictness also
  // reaches content that is otherwise ignored: an overflowing number under an unknown key or a
  // repeated key in a nested object fails the load. An empty record names provider_id, the first
  // field missing, and a misspelt "Provider_Id" is reported as the right name missing. Null never
  // stands for an absent value.
  const BadContent cases[] = {
      {"", "unexpected end of input"},
      {" \n ", "unexpected end of input"},
      {R"({"accounts": [])", "unexpected end of input"},
      {R"({"accounts": [],})", "syntax error"},
      {R"({} {})", "expected end of input"},
      {R"({}x)", "expected end of input"},
      {"// note\n{}", "syntax error"},
      {R"({"ignored": 1e999, "accounts": []})", "number overflow"},
      {"{\"accounts\": [{\"provider_id\": \"a\xFF\", \"host\": \"h\", \"credential_id\": \"c\"}]}", "UTF-8"},
      {R"({"accounts": [{"provider_id": "github", "credential_id": "c"}]})", R"(missing field "host")"},
      {R"({"accounts": [{"Provider_Id": "github", "host": "h", "credential_id": "c"}]})",
       R"(missing field "provider_id")"},
      {R"({"accounts": [{}]})", R"(missing field "provider_id")"},
      {R"({"accounts": [], "accounts": []})", R"(duplicate key "accounts")"},
      {R"({"accounts": [{"provider_id": "a", "host": "h", "host": "h", "credential_id": "c"}]})",
       R"(duplicate key "host")"},
      {R"({"extra": {"k": 1, "k": 2}, "accounts": []})", R"(duplicate key "k")"},
      {R"({"accounts": [{"provider_id": "a", "host": 5, "credential_id": "c"}]})",
       R"("host" must be a string, found a number)"},
      {R"({"accounts": [{"provider_id": null, "host": "h", "credential_id": "c"}]})",
       R"("provider_id" must be a string, found null)"},
      {R"({"accounts": [{"provider_id": "a", "host": "h", "credential_id": {}}]})",
       R"("credential_id" must be a string, found an object)"},
      {R"({"accounts": [{"provider_id": "a", "host": ["h"], "credential_id": "c"}]})",
       R"("host" must be a string, found an array)"},
      {R"({"accounts": {}})", R"("accounts" must be an array, found an object)"},
      {R"({"accounts": null})", R"("accounts" must be an array, found null)"},
      {R"({"accounts": ["github"]})", "expected a record object, found a string"},
      {R"({"accounts": [["github", "h", "c"]]})", "expected a record object, found an array"},
      {R"([])", "expected an object, found an array"},
      {R"("text")", "expected an object, found a string"},
      {R"(null)", "expected an object, found null"},
  };
  for (const auto& c : cases) {
    write(preferences_file(), c.text);
    expect_invalid(load_forge_account_preferences(), "invalid forge account preferences: ", c);
  }
}

TEST_F(AccountFilesTest, MalformedBindingsAreInvalidData) {
  // The same rules with the other file's prefix, list key and fields. The second case has four of
  // the five fields and must name the one left out.
  const BadContent cases[] = {
      {"", "unexpected end of input"},
      {R"({"bindings": [{"repo_id": "r", "remote_name": "origin", "provider_id": "p", "host": "h"}]})",
       R"(missing field "credential_id")"},
      {R"({"bindings": [], "bindings": []})", R"(duplicate key "bindings")"},
      {R"({"bindings": [{"repo_id": 1, "remote_name": "o", "provider_id": "p", "host": "h", "credential_id": "c"}]})",
       R"("repo_id" must be a string, found a number)"},
      {R"({"bindings": "none"})", R"("bindings" must be an array, found a string)"},
  };
  for (const auto& c : cases) {
    write(bindings_file(), c.text);
    expect_invalid(load_repo_remote_account_bindings(), "invalid repo remote account bindings: ", c);
  }
}

TEST_F(AccountFilesTest, ProblemsNameTheirLineAndColumn) {
  // Gives a plain word when the load succeeds, so that error() is not called on a good result and
  // the mismatch shows up in the comparison.
  auto message = [&](const std::string& text) -> std::string {
    write(preferences_file(), text);
    auto loaded = load_forge_account_preferences();
    return loaded ? std::string("loaded") : loaded.error().message;
  };
  EXPECT_EQ(message("{\n  \"accounts\": [\n    {\"provider_id\": \"github\", \"credential_id\": \"c\"}\n  ]\n}"),
            "invalid forge account preferences: missing field \"host\" at line 3, column 51");
  // The column is that of the last character read: 12345 fills columns 22 to 26, so 26 is
  // reported.
  EXPECT_EQ(message(R"({"accounts":[{"host":12345}]})"),
            "invalid forge account preferences: \"host\" must be a string, found a number at line 1, column 26");
  EXPECT_EQ(message("{\"accounts\": [],\n \"accounts\": []}"),
            "invalid forge account preferences: duplicate key \"accounts\" at line 2, column 11");
}

TEST_F(AccountFilesTest, ReadErrorsPassThroughUnchanged) {
  fs::create_directories(preferences_file());  // a folder where the file should be
  auto folder = load_forge_account_preferences();
  ASSERT_FALSE(folder.ok()) << "loaded a folder";
  // The message is the path and the system's text, without the "invalid ..." prefix, because
  // nothing was parsed.
  EXPECT_EQ(folder.error().message, preferences_file().string() + ": " + std::strerror(EISDIR));

  // A fresh run directory is needed because the first one already has integrations as a folder,
  // and the next step needs a regular file of that name.
  run_dir_ = root_ / "other-run";
  use_run_dir(run_dir_);
  write(run_dir_ / "integrations", "not a folder");  // only a missing file counts as empty
  auto through_file = load_repo_remote_account_bindings();
  ASSERT_FALSE(through_file.ok()) << "loaded through a regular file";
  // A path that runs through a regular file gives ENOTDIR, not ENOENT. Treating it as missing
  // would pass a broken setup off as an empty list.
  EXPECT_EQ(through_file.error().message, bindings_file().string() + ": " + std::strerror(ENOTDIR));
}

TEST_F(AccountFilesTest, RunDirectoryFailureReachesTheLoader) {
  write(root_ / "plain-file", "x");
  // The run directory names a regular file, so it can be neither used nor created as a folder.
  use_run_dir(root_ / "plain-file");
  const auto run_dir_problem = ostrel_run_dir();
  ASSERT_FALSE(run_dir_problem.ok());
  // The braced list holds its own copies of both errors, so they stay valid in the loop after the
  // results are gone.
  for (const Error& error : {load_forge_account_preferences().error(), load_repo_remote_account_bindings().error()})
    EXPECT_EQ(error.message, run_dir_problem.error().message);
}

ForgeAccountPreference pref(std::string provider, std::string host, std::string credential) {
  return {std::move(provider), std::move(host), std::move(credential)};
}

// Turns the lookup's pointer into something comparable, so a null result fails the expectation
// instead of being dereferenced.
std::optional<std::string> value(const std::string* p) { return p ? std::optional<std::string>(*p) : std::nullopt; }

TEST(PreferredCredentialForHost, NewestUsableRecordForTheNormalisedHostWins) {
  // Records 0 and 2 share a host, so the later one, B, must win over A.
  std::vector<ForgeAccountPreference> records = {
      pref("github", "forge.example", "A"),
      pref("gitlab", "other.example", "X"),
      pref("github", "forge.example", "B"),
  };
  EXPECT_EQ(value(preferred_credential_for_host(records, "forge.example")), "B");
  // The ideographic space U+3000 counts as blank along with the space and tab. A record whose
  // credential is all blanks is passed over, and the search goes on to the older A.
  records[2].credential_id = " \t\u3000";
  EXPECT_EQ(value(preferred_credential_for_host(records, "forge.example")), "A");

  // The query is normalised like the records, and the provider plays no part.
  EXPECT_EQ(preferred_credential_for_host(records, "ssh://Git@Forge.EXAMPLE:22/owner/repo.git"),
            &records[0].credential_id);
  EXPECT_EQ(value(preferred_credential_for_host(records, " \"OTHER.example/\" ")), "X");

  // These queries normalise to nothing, and an empty host must match no record.
  for (const char* query : {"", "   ", "///", "\"\""}) {
    EXPECT_EQ(preferred_credential_for_host(records, query), nullptr) << query;
  }
}

TEST(PreferredCredentialForHost, MatchesTheWholeHostOnly) {
  const std::vector<ForgeAccountPreference> records = {
      pref("github", "github.com", "public"),
      pref("github", "HTTPS://User@Forge.Example:8443/", "  spaced  "),
  };
  // Covers longer names on either side, bare parts of a name, and a host that matches a stored one
  // except for its ending and port.
  for (const char* query : {"github.com.evil.example", "evilgithub.com", "github", "com", "forge.example.org"}) {
    EXPECT_EQ(preferred_credential_for_host(records, query), nullptr) << query;
  }
  // The stored id comes back with its blanks.
  EXPECT_EQ(value(preferred_credential_for_host(records, "forge.example:8443")), "  spaced  ");
}

// Another port of a host may be another server: an account chosen for one is never used for the
// other. Records stored before ports were kept are read as they are (a bare host is port 443).
TEST(PreferredCredentialForHost, KeepsThePort) {
  const std::vector<ForgeAccountPreference> records = {
      pref("gitea", "Forge.Example", "legacy"),
      pref("gitea", "forge.example:8443", "alt"),
      pref("gitea", "[::1]:3000", "v6"),
  };
  struct Case {
    const char* query;
    const char* expected;  // nullptr: none
  };
  // Port 443 equals a bare host, so the https URL with :443 finds "legacy", while 9443 finds
  // nothing instead of falling back to another port. An http URL without a port also reaches the
  // bare host. For the IPv6 address, dropping :3000 loses the match.
  for (const Case& c : {Case{"forge.example", "legacy"}, Case{"https://forge.example:443/o/r", "legacy"},
                        Case{"forge.example:8443", "alt"}, Case{"https://u@Forge.Example:8443/o/r", "alt"},
                        Case{"forge.example:9443", nullptr}, Case{"http://forge.example/o/r", "legacy"},
                        Case{"http://[::1]:3000/o/r", "v6"}, Case{"[::1]", nullptr}}) {
    const std::string* got = preferred_credential_for_host(records, c.query);
    // Null is handled apart because comparing a string with a null character pointer is undefined.
    if (c.expected == nullptr) EXPECT_EQ(got, nullptr) << c.query;
    else EXPECT_EQ(value(got), c.expected) << c.query;
  }

  std::vector<ForgeAccountPreference> written = records;
  // The URL normalises to forge.example:8443, which removes "alt" and appends the new record. The
  // order becomes legacy, v6, alt2, hence index 2 below.
  upsert_forge_account_preference(written, pref("gitea", "https://forge.example:8443/", "alt2"));
  ASSERT_EQ(written.size(), 3u);  // replaces the 8443 account only
  EXPECT_EQ(written[0].credential_id, "legacy");
  EXPECT_EQ(written[2].host, "forge.example:8443");
  EXPECT_EQ(value(preferred_credential_for_host(written, "forge.example:8443")), "alt2");
  EXPECT_EQ(value(preferred_credential_for_host(written, "forge.example")), "legacy");

  std::vector<RepoRemoteAccountBinding> bindings;
  // Bindings normalise their host in the same way: scheme, case and path go, the port stays.
  upsert_repo_remote_account_binding(bindings, {"r", "origin", "gitea", "HTTPS://Forge.Example:8443/x", "c"});
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(bindings[0].host, "forge.example:8443");
}

TEST(PreferredCredentialForProvider, NormalisesBothSidesAndIgnoresHost) {
  std::vector<ForgeAccountPreference> records = {
      pref("github", "a.example", "A"),
      pref(" GitHub\t", "b.example", "B"),
      pref("gitlab", "a.example", "C"),
      pref("Git Hub", "c.example", "D"),
  };
  // Trimming and lower-casing make record 1 match, and it is newer than record 0. Record 3 is
  // newer still but has an inner space, which normalising keeps, so "git hub" and "github" remain
  // two providers.
  EXPECT_EQ(value(preferred_credential_for_provider(records, " GitHub ")), "B");
  EXPECT_EQ(value(preferred_credential_for_provider(records, "GITLAB")), "C");
  EXPECT_EQ(value(preferred_credential_for_provider(records, "git hub")), "D");
  // An empty credential makes record 1 unusable, so the older A is found again.
  records[1].credential_id = "";
  EXPECT_EQ(value(preferred_credential_for_provider(records, "github")), "A");
  EXPECT_EQ(preferred_credential_for_provider(records, "gitea"), nullptr);
  EXPECT_EQ(preferred_credential_for_provider(records, "  "), nullptr);
  EXPECT_EQ(preferred_credential_for_provider(records, "a.example"), nullptr);
}

TEST(FindRepoRemoteAccountBinding, TrimmedExactMatchNewestFirst) {
  const std::vector<RepoRemoteAccountBinding> records = {
      {"repo-1", "origin", "github", "github.com", "first"},
      {"repo-2", "origin", "github", "github.com", "other"},
      {" repo-1 ", "origin\t", "gitlab", "gitlab.com", ""},
      {"repo-1", "upstream", "github", "github.com", "up"},
  };
  // The newest match wins even with an empty credential id; it comes back whole.
  EXPECT_EQ(find_repo_remote_account_binding(records, "repo-1", "origin"), &records[2]);
  // The no-break space U+00A0 is trimmed too, and the stored blanks around record 2's keys do not
  // hinder the match.
  EXPECT_EQ(find_repo_remote_account_binding(records, "\u00A0repo-1", " origin "), &records[2]);
  EXPECT_EQ(find_repo_remote_account_binding(records, "repo-2", "origin"), &records[1]);

  // Repository ids and remote names are compared with their case, unlike providers and hosts, and
  // a partial id does not match.
  EXPECT_EQ(find_repo_remote_account_binding(records, "repo-1", "Origin"), nullptr);
  EXPECT_EQ(find_repo_remote_account_binding(records, "REPO-1", "origin"), nullptr);
  EXPECT_EQ(find_repo_remote_account_binding(records, "repo", "origin"), nullptr);
  EXPECT_EQ(find_repo_remote_account_binding(records, "  ", "origin"), nullptr);
  EXPECT_EQ(find_repo_remote_account_binding(records, "repo-1", " "), nullptr);
}

TEST(FindRepoRemoteAccountBinding, BlankKeysNeverMatchBlankRecords) {
  // Both keys of this record trim to empty and would equal a blank query, so blank keys have to be
  // refused apart from the comparison.
  const std::vector<RepoRemoteAccountBinding> records = {{" ", "", "github", "github.com", "c"}};
  EXPECT_EQ(find_repo_remote_account_binding(records, "", ""), nullptr);
  EXPECT_EQ(find_repo_remote_account_binding(records, " ", " "), nullptr);
}

// ---- writers ----

TEST_F(AccountFilesTest, SavedFilesAreByteExactAndLoadBack) {
  // The integrations folder does not exist yet, so the save has to create it. An empty list still
  // writes a full document, without a final newline.
  ASSERT_TRUE(save_forge_account_preferences({}).ok());
  auto text = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(text(preferences_file()), "{\n  \"accounts\": []\n}");
  // The mask leaves the nine permission bits; the expected result is mode 0600, so group and
  // others get no access.
  EXPECT_EQ(fs::status(preferences_file()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(save_repo_remote_account_bindings({}).ok());
  EXPECT_EQ(text(bindings_file()), "{\n  \"bindings\": []\n}");

  std::vector<ForgeAccountPreference> prefs = {{"github", "github.com", "c1"}, {"gitlab", "h\"q\\", "c2"}};
  ASSERT_TRUE(save_forge_account_preferences(prefs).ok());
  EXPECT_EQ(text(preferences_file()),
            "{\n  \"accounts\": [\n    {\n      \"provider_id\": \"github\",\n      \"host\": \"github.com\",\n"
            "      \"credential_id\": \"c1\"\n    },\n    {\n      \"provider_id\": \"gitlab\",\n"
            "      \"host\": \"h\\\"q\\\\\",\n      \"credential_id\": \"c2\"\n    }\n  ]\n}");
  auto loaded = load_forge_account_preferences().value().accounts;
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[1].host, "h\"q\\");

  std::vector<RepoRemoteAccountBinding> bindings = {{" r1 ", "origin", "github", "github.com", "c"}};
  ASSERT_TRUE(save_repo_remote_account_bindings(bindings).ok());
  auto back = load_repo_remote_account_bindings().value().bindings;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].repo_id, " r1 ");  // stored as given: only upserts normalise
}

TEST(AccountWriters, UpsertNormalisesAndReplaces) {
  std::vector<ForgeAccountPreference> prefs = {{"github", "github.com", "old"}, {"gitlab", "gitlab.com", "g"}};
  // Removes the record with the same normalised provider and host and appends the new one. That
  // leaves gitlab at index 0 and github at index 1, so an updated record also becomes the newest.
  upsert_forge_account_preference(prefs, {"  GitHub ", "https://GitHub.com/", " new "});
  ASSERT_EQ(prefs.size(), 2u);
  EXPECT_EQ(prefs[0].provider_id, "gitlab");
  EXPECT_EQ(prefs[1].provider_id, "github");
  EXPECT_EQ(prefs[1].host, "github.com");
  EXPECT_EQ(prefs[1].credential_id, "new");
  // A blank credential removes the match and adds nothing, so gitlab alone remains.
  upsert_forge_account_preference(prefs, {"github", "github.com", "  "});
  ASSERT_EQ(prefs.size(), 1u);

  std::vector<RepoRemoteAccountBinding> b;
  upsert_repo_remote_account_binding(b, {" r ", "origin", "GitHub", "github.com", "c"});
  upsert_repo_remote_account_binding(b, {"r", "Origin", "github", "github.com", "d"});
  ASSERT_EQ(b.size(), 2u);  // remote names keep their case
  EXPECT_EQ(b[0].repo_id, "r");
  EXPECT_EQ(b[0].provider_id, "github");
  // The empty host does not hinder the removal, because a binding is matched by repository and
  // remote name; the "Origin" entry goes and "origin" stays.
  upsert_repo_remote_account_binding(b, {"r", "Origin", "github", "", "d"});
  ASSERT_EQ(b.size(), 1u);  // an empty field only removes
  upsert_repo_remote_account_binding(b, {"r", "upstream", "gitlab", "gitlab.com", "u"});
  // Upstream is already bound to credential u. The rename must drop that binding, or two records
  // would share one key; the survivor carries c from origin.
  rename_repo_remote_account_binding(b, "r", "origin", "upstream");
  ASSERT_EQ(b.size(), 1u);  // the renamed binding replaces upstream's
  EXPECT_EQ(b[0].remote_name, "upstream");
  EXPECT_EQ(b[0].credential_id, "c");
  // Renaming a remote that has no binding changes nothing.
  rename_repo_remote_account_binding(b, "r", "nothing", "other");
  EXPECT_EQ(b.size(), 1u);
  // Added directly, past the upsert, so its blanks and capitals stay. Listing matches the trimmed
  // id but returns the record as stored, and removal trims both keys.
  b.push_back({" r ", "raw", "GitHub", "H", "x"});
  auto listed = list_repo_remote_account_bindings_for_repo(b, "r");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].provider_id, "GitHub");
  EXPECT_TRUE(list_repo_remote_account_bindings_for_repo(b, "   ").empty());
  remove_repo_remote_account_binding(b, " r", "raw ");
  EXPECT_EQ(b.size(), 1u);
}

TEST_F(AccountFilesTest, ConcurrentUpdatesLoseNothingAndUnreadableFilesAreKept) {
  // One lock object must be shared by the updates that may run at once; separate objects would not
  // exclude each other.
  AccountFileLocks locks;
  {
    // jthread joins in its destructor, so the end of this block waits for the writers before the
    // file is counted.
    std::vector<std::jthread> writers;
    for (int i = 0; i < 16; ++i)
      writers.emplace_back([&locks, i] {
        // The load, the change and the save have to happen as one step. If two threads loaded the
        // same list, the later save would drop the other's binding. The 16 remote names differ, so
        // no upsert replaces another and exactly 16 must remain.
        auto r = update_repo_remote_account_bindings(locks, [i](auto& list) {
          upsert_repo_remote_account_binding(list, {"r", "remote" + std::to_string(i), "github", "github.com", "c"});
        });
        EXPECT_TRUE(r.ok());
      });
  }
  EXPECT_EQ(load_repo_remote_account_bindings().value().bindings.size(), 16u);

  write(preferences_file(), "{not json");
  // The callback would clear the list. If the unparsable file counted as empty, the save would
  // overwrite text that a person might still repair; instead the update fails and the bytes stay.
  auto r = update_forge_account_preferences(locks, [](auto& list) { list.clear(); });
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("invalid forge account preferences"), std::string::npos);
  std::ifstream in(preferences_file());
  // The inner parentheses keep this a variable; without them it could be read as a function
  // declaration.
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "{not json");
}

}  // namespace
}  // namespace ostrel::formats
