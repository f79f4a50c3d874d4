// The telemetry preference file: reading, normalising, writing.
#include <gtest/gtest.h>

#include <fstream>

#include "ostrel/common/atomic_file.h"
#include "support/harness.h"
#include "system/telemetry.h"

namespace ostrel::gateway::test {
namespace {

using namespace system;

// The stream is a temporary that closes at the end of the statement, so the bytes are on file
// before a test loads it. Binary mode keeps line ends as given. The parent folder must already
// exist.
void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Each case gets its own folder, so a file left by one case cannot answer for the "no file" case.
TEST(Telemetry, LoadingFallsBackToOffForAnythingButAValidRecord) {
  struct Case {
    const char* name;
    // An empty string is a different case from nullopt: the file then exists with zero bytes.
    std::optional<std::string> content;  // nullopt: no file
    bool enabled;
  };
  // Only a top-level "enabled" given twice spoils the record. Both copies are true in that case,
  // so a reader that took either one would return true and fail it. Repeats of other keys, or
  // inside a nested object, do no harm.
  std::vector<Case> cases = {
      {"no file", std::nullopt, false},
      {"on", R"({"enabled": true})", true},
      {"on with another key", R"({"other": [1], "enabled": true})", true},
      {"white space around", " \n{\"enabled\":true}\n ", true},
      {"empty file", "", false},
      {"empty object", "{}", false},
      {"text value", R"({"enabled": "true"})", false},
      {"number value", R"({"enabled": 1})", false},
      {"given twice", R"({"enabled": true, "enabled": true})", false},
      {"trailing text", R"({"enabled": true} x)", false},
      {"not an object", "[true]", false},
      {"another key given twice", R"({"other": 1, "other": 2, "enabled": true})", true},
      {"enabled twice in a nested object", R"({"x": {"enabled": 1, "enabled": 2}, "enabled": true})", true},
      // What the reader refuses makes the whole file bad, wherever it stands.
      {"nested 100k deep", R"({"enabled": true, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       false},
      {"bad UTF-8", "{\"enabled\": true, \"x\": \"\xff\"}", false},
      {"over-long UTF-8", "{\"enabled\": true, \"x\": \"\xc0\xaf\"}", false},
      {"nested within the bound", R"({"x": [[[[1]]]], "enabled": true})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto file = dir.path / "telemetry.json";
    if (c.content) write(file, *c.content);
    EXPECT_EQ(TelemetryStore::load(file).enabled(), c.enabled);
  }
  TempDir dir;
  std::filesystem::create_directory(dir.path / "telemetry.json");  // unreadable as a file
  EXPECT_FALSE(TelemetryStore::load(dir.path / "telemetry.json").enabled());
}

// The copy is made before the first write, so seeing the new value through it shows that the two
// share state and did not merely start out equal.
TEST(Telemetry, SettingWritesThePrettyRecordAndCopiesShareIt) {
  TempDir dir;
  auto file = dir.path / "run" / "telemetry.json";  // folder made on first write
  TelemetryStore store = TelemetryStore::load(file);
  TelemetryStore copy = store;
  EXPECT_TRUE(store.set_enabled(true).ok());
  EXPECT_TRUE(copy.enabled());
  EXPECT_EQ(read_file(file).value_or(""), "{\n  \"enabled\": true\n}");
  // 21 bytes are 2 for the brace and line break, 2 of indent, 9 for the quoted key, 2 for colon
  // and space, 4 for true, and 2 for the last line break and brace. A trailing newline would make
  // 22.
  EXPECT_EQ(read_file(file)->size(), 21u);
  EXPECT_TRUE(copy.set_enabled(false).ok());
  EXPECT_EQ(read_file(file).value_or(""), "{\n  \"enabled\": false\n}");
  // The value is already false through the copy, so a file that reappears can only come from a
  // write made without a change.
  std::filesystem::remove(file);
  EXPECT_TRUE(store.set_enabled(false).ok());  // unchanged value still writes the file
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(TelemetryStore::load(file).enabled());
}

// Both stores fail on disk yet report the new value afterwards. The messages are compared whole:
// the step, then the path.
TEST(Telemetry, FailedWritesNameTheStepAndKeepTheNewValue) {
  TempDir dir;
  // A regular file stands where a parent folder is needed, so making the folder is the step that
  // fails.
  write(dir.path / "blocker", "a file where the folder should be");
  TelemetryStore no_folder = TelemetryStore::load(dir.path / "blocker" / "run" / "telemetry.json");
  EXPECT_EQ(no_folder.set_enabled(true).error().message,
            "creating telemetry directory " + (dir.path / "blocker" / "run").string());
  EXPECT_TRUE(no_folder.enabled());

  // Here the parent folder exists, so the first step passes and only the write itself can fail.
  std::filesystem::create_directories(dir.path / "run" / "telemetry.json");  // a folder at the file's place
  TelemetryStore no_file = TelemetryStore::load(dir.path / "run" / "telemetry.json");
  EXPECT_EQ(no_file.set_enabled(true).error().message,
            "writing telemetry file " + (dir.path / "run" / "telemetry.json").string());
  EXPECT_TRUE(no_file.enabled());
}

}  // namespace
}  // namespace ostrel::gateway::test
