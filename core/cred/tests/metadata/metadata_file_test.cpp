/*
 * Checks the metadata file at two levels: serialize_metadata and parse_metadata on plain strings,
 * then persist_metadata and load_metadata on a temporary run directory. Parsing reports exactly
 * what is wrong, while loading turns the same fault into an empty list and a log line, so both
 * sides are tested. Layout and error texts are compared literally, which means a changed space,
 * key order or wording fails here.
 */
#include "metadata/metadata_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "ostrel/common/testing/temp_dir.h"

namespace ostrel::cred::metadata {
namespace {

using ostrel::testing::TempDir;

// Reads bytes as they are, so the comparisons see the file's exact ending.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The values sit at the edges: the largest 64-bit unsigned time would lose digits in a double or
// turn negative in a signed type, and the accented letter must stay raw UTF-8 while the newline is
// escaped.
TEST(Metadata, WritesTheFixedLayout) {
  std::vector<CredentialMetaRecord> records = {
      {"a", "Work \"token\"", "me", 1, 1700000000123, 1700000000456, "github", "github.com"},
      {"b", "caf\xC3\xA9\n", "", -3, 0, 18446744073709551615ull, "", ""},
  };
  EXPECT_EQ(serialize_metadata(records),
            "[\n"
            "  {\n"
            "    \"id\": \"a\",\n"
            "    \"label\": \"Work \\\"token\\\"\",\n"
            "    \"username\": \"me\",\n"
            "    \"kind\": 1,\n"
            "    \"created_at\": 1700000000123,\n"
            "    \"updated_at\": 1700000000456,\n"
            "    \"service\": \"github\",\n"
            "    \"host\": \"github.com\"\n"
            "  },\n"
            "  {\n"
            "    \"id\": \"b\",\n"
            "    \"label\": \"caf\xC3\xA9\\n\",\n"
            "    \"username\": \"\",\n"
            "    \"kind\": -3,\n"
            "    \"created_at\": 0,\n"
            "    \"updated_at\": 18446744073709551615,\n"
            "    \"service\": \"\",\n"
            "    \"host\": \"\"\n"
            "  }\n"
            "]");
  // No records still give a valid array, without a closing newline.
  EXPECT_EQ(serialize_metadata({}), "[]");
  auto back = parse_metadata(serialize_metadata(records));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, records);
}

// An unreadable file says what was wrong with it, and where.
TEST(Metadata, ReadsLenientKeysAndStrictValues) {
  struct Case {
    const char* name;
    const char* text;
    const char* problem;  // nullptr: readable
  };
  // Records are counted from one. In the repeated-key row the second object starts at column 13
  // and its second "id" closes at column 26, the place reported. 2147483648 is one more than a
  // 32-bit signed integer holds. Duplicates count only among a record's own keys: the doubled "k"
  // inside an unknown value is accepted.
  const Case cases[] = {
      {"only id", R"([{"id":"x"}])", nullptr},
      {"unknown key of any shape", R"([{"id":"x","extra":{"k":1,"k":2},"more":[null]}])", nullptr},
      {"negative kind", R"([{"id":"x","kind":-2}])", nullptr},
      {"repeated key", R"([{"id":"x"},{"id":"x","id":"y"}])", "record 2: duplicate key \"id\" at line 1, column 26"},
      {"string for number", R"([{"id":"x","kind":"1"}])", "record 1: \"kind\" must be an integer, found a string"},
      {"float for number", R"([{"id":"x","created_at":1.5}])",
       "record 1: \"created_at\" must be an unsigned integer, found a number"},
      {"negative time", R"([{"id":"x","created_at":-1}])", "record 1: \"created_at\" is out of range"},
      {"kind out of range", R"([{"id":"x","kind":2147483648}])", "record 1: \"kind\" is out of range"},
      {"null for text", R"([{"id":null}])", "record 1: \"id\" must be a string, found null"},
      {"object root", R"({"id":"x"})", "the file must be an array, found an object"},
      {"element not an object", R"([{}, "x"])", "record 2: must be an object, found a string"},
      {"trailing text", "[] x",
       "parse error at line 1, column 4: syntax error while parsing value - invalid literal; last read: '[] x'; "
       "expected end of input"},
      {"invalid UTF-8", "[{\"id\":\"\xFF\"}]",
       "parse error at line 1, column 9: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
       "last read: '\"\xFF'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_metadata(c.text);
    EXPECT_EQ(parsed.ok(), c.problem == nullptr);
    // Entered only when parsing failed as expected; a wrong outcome was recorded above, and there
    // would be no error or no text to compare.
    if (!parsed && c.problem) {
      EXPECT_EQ(parsed.error().code, ErrorCode::kInvalidArgument);
      EXPECT_EQ(parsed.error().message, c.problem);
    }
  }
  auto only_id = parse_metadata(R"([{"id":"x","kind":-2}])");
  ASSERT_TRUE(only_id);
  // Keys left out become empty texts and zeros.
  EXPECT_EQ((*only_id)[0], (CredentialMetaRecord{"x", "", "", -2, 0, 0, "", ""}));
}

TEST(Metadata, PersistCreatesFoldersPrivatelyAndLoadRoundTrips) {
  TempDir tmp;
  auto run = tmp.path / "nested" / "run";
  // Neither folder exists yet; loading answers an empty list and does not fail.
  EXPECT_TRUE(load_metadata(run).empty());
  std::vector<CredentialMetaRecord> records = {{"1", "one", "u", 4, 5, 6, "s", "h"}, {"2", "two", "", 0, 7, 8, "", ""}};
  ASSERT_TRUE(persist_metadata(run, records));
  auto file = run / "credentials" / "metadata.json";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions, which must admit the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(slurp(file).back(), ']');
  EXPECT_EQ(load_metadata(run), records);

  // Saving an empty list must replace the earlier records, not leave the file as it was.
  ASSERT_TRUE(persist_metadata(run, {}));
  EXPECT_EQ(slurp(file), "[]");

  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // loaded.
  std::ofstream(file) << "[{\"id\":\"a\",\"id\":\"b\"}]";
  EXPECT_TRUE(load_metadata(run).empty());
}

// The service lists nothing from a corrupt file, and its log says why.
TEST(Metadata, LoadingACorruptFileLogsWhatWasWrong) {
  TempDir tmp;
  std::ostringstream log;
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(
      std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_st>(log)));
  // Puts the old logger back on any way out of the test. Declared after log, it is destroyed
  // first, so the default logger never keeps a sink on a dead stream.
  struct Restore {
    std::shared_ptr<spdlog::logger> logger;
    ~Restore() { spdlog::set_default_logger(logger); }
  } restore{previous};

  EXPECT_TRUE(load_metadata(tmp.path).empty());
  EXPECT_EQ(log.str(), "") << "a missing file is the normal first start";

  auto file = tmp.path / "credentials" / "metadata.json";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << R"([{"id":"a","kind":true}])";
  EXPECT_TRUE(load_metadata(tmp.path).empty());
  // Matched in parts, since the rest of the line, such as its time, varies.
  EXPECT_NE(log.str().find("path=" + file.string()), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("error=record 1: \"kind\" must be an integer, found a boolean"), std::string::npos)
      << log.str();
}

TEST(Metadata, PersistFailureCarriesTheFileSystemText) {
  TempDir tmp;
  // A regular file with the folder's name makes creating the folder fail, even for root, where
  // removed permissions would not.
  std::ofstream(tmp.path / "credentials") << "a file where the folder belongs";
  auto persisted = persist_metadata(tmp.path, {});
  ASSERT_FALSE(persisted) << "persisting into a file path succeeded";
  // The wording comes from the system, so only its presence is checked.
  EXPECT_FALSE(persisted.error().message.empty());
}

}  // namespace
}  // namespace ostrel::cred::metadata
