#include "metadata/metadata_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ostrel/common/testing/temp_dir.h"

namespace ostrel::cred::metadata {
namespace {

using ostrel::testing::TempDir;

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
  EXPECT_EQ(serialize_metadata({}), "[]");
  auto back = parse_metadata(serialize_metadata(records));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, records);
}

TEST(Metadata, ReadsLenientKeysAndStrictValues) {
  struct Case {
    const char* name;
    const char* text;
    bool readable;
  };
  const Case cases[] = {
      {"only id", R"([{"id":"x"}])", true},
      {"unknown key of any shape", R"([{"id":"x","extra":{"k":1,"k":2},"more":[null]}])", true},
      {"negative kind", R"([{"id":"x","kind":-2}])", true},
      {"repeated key", R"([{"id":"x","id":"y"}])", false},
      {"string for number", R"([{"id":"x","kind":"1"}])", false},
      {"float for number", R"([{"id":"x","created_at":1.5}])", false},
      {"negative time", R"([{"id":"x","created_at":-1}])", false},
      {"kind out of range", R"([{"id":"x","kind":2147483648}])", false},
      {"null for text", R"([{"id":null}])", false},
      {"object root", R"({"id":"x"})", false},
      {"element not an object", R"(["x"])", false},
      {"trailing text", "[] x", false},
      {"invalid UTF-8", "[{\"id\":\"\xFF\"}]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_metadata(c.text).has_value(), c.readable);
  }
  auto only_id = parse_metadata(R"([{"id":"x","kind":-2}])");
  ASSERT_TRUE(only_id);
  EXPECT_EQ((*only_id)[0], (CredentialMetaRecord{"x", "", "", -2, 0, 0, "", ""}));
}

TEST(Metadata, PersistCreatesFoldersPrivatelyAndLoadRoundTrips) {
  TempDir tmp;
  auto run = tmp.path / "nested" / "run";
  EXPECT_TRUE(load_metadata(run).empty());
  std::vector<CredentialMetaRecord> records = {{"1", "one", "u", 4, 5, 6, "s", "h"}, {"2", "two", "", 0, 7, 8, "", ""}};
  persist_metadata(run, records);
  auto file = run / "credentials" / "metadata.json";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(slurp(file).back(), ']');
  EXPECT_EQ(load_metadata(run), records);

  persist_metadata(run, {});
  EXPECT_EQ(slurp(file), "[]");

  std::ofstream(file) << "[{\"id\":\"a\",\"id\":\"b\"}]";
  EXPECT_TRUE(load_metadata(run).empty());
}

TEST(Metadata, PersistFailureCarriesTheFileSystemText) {
  TempDir tmp;
  std::ofstream(tmp.path / "credentials") << "a file where the folder belongs";
  try {
    persist_metadata(tmp.path, {});
    FAIL() << "persisting into a file path succeeded";
  } catch (const std::exception& e) { EXPECT_FALSE(std::string(e.what()).empty()); }
}

}  // namespace
}  // namespace ostrel::cred::metadata
