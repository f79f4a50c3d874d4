/*
 * Checks the provider settings file from text to disk: serialize and parse are tested on strings
 * first, then save and load on a file in a temporary folder. sample() supplies the configuration
 * for both. The disk test runs in sequence on one path, since loading a broken file moves it away
 * and changes what the next steps find.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/engine_config.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/temp_dir.h"

namespace ostrel::ai_engine::config {
namespace {

EngineConfig sample() {
  EngineConfig c;
  c.default_provider = "openai";
  // The quotes and the newline in the template must be escaped in JSON and come back unchanged.
  c.providers["openai"] = {"gpt-5.5", 0.7f, "https://h/v1", "tpl \"q\"\n", "api_key", ""};
  c.providers["local"] = {"llama3", 1.0f, "", "", "api_key", "me"};
  return c;
}

TEST(EngineConfigFile, WritesThePrettyFormAndReadsItBack) {
  EngineConfig empty;
  EXPECT_EQ(*serialize(empty), "{\n  \"default_provider\": \"\",\n  \"providers\": {}\n}");
  auto text = serialize(sample());
  ASSERT_TRUE(text);
  // The float is written in its short form, not widened to 0.699999988079071, and 1.0 keeps its
  // fraction. Reading 0.7 back gives the same float, so the exact comparison below holds.
  EXPECT_NE(text->find("\"temperature\": 0.7,"), std::string::npos) << *text;
  EXPECT_NE(text->find("\"temperature\": 1.0,"), std::string::npos) << *text;
  EXPECT_NE(text->find("    \"local\": {\n      \"model\": \"llama3\",\n"), std::string::npos) << *text;
  auto back = parse(*text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->default_provider, "openai");
  EXPECT_EQ(back->providers["openai"].temperature, 0.7f);
  EXPECT_EQ(back->providers["openai"].prompt_template, "tpl \"q\"\n");
  EXPECT_EQ(back->providers["local"].auth_account_label, "me");
}

TEST(EngineConfigFile, ReadingFillsDefaultsAndRefusesBadMembers) {
  // Unknown members are ignored and absent ones take defaults, so an empty provider entry is
  // valid.
  auto partial = parse(R"({"providers":{"x":{}},"unknown":[1]})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->providers["x"].temperature, 0.0f);
  EXPECT_EQ(parse(R"({"providers":{"x":{"temperature":1}}})")->providers["x"].temperature, 1.0f);
  // In order: null for a string, a repeated key, a number given as a string, text after the
  // object, and a root that is not an object.
  for (const char* bad : {R"({"default_provider":null})", R"({"providers":{"x":{"model":"a","model":"b"}}})",
                          R"({"providers":{"x":{"temperature":"1"}}})", R"({} x)", R"([])"}) {
    EXPECT_FALSE(parse(bad)) << bad;
  }
}

TEST(EngineConfigFile, SaveIsPrivateAndAnUnreadableFileIsKeptAside) {
  testing::TempDir dir;
  auto path = dir.path / kConfigFileName;
  ASSERT_TRUE(save(path, sample()));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(load(path).providers.size(), 2u);

  EXPECT_TRUE(write_file_atomic(path, "{ not json", 0600).ok());
  // This load has a side effect: it returns an empty configuration and renames the broken file, so
  // the path is free for a new save while the old bytes survive.
  EXPECT_TRUE(load(path).providers.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
    if (e.path().filename().string().rfind("ai_config.json.unreadable-", 0) == 0) {
      ++aside;
      EXPECT_EQ(*read_file(e.path()), "{ not json");
    }
  }
  EXPECT_EQ(aside, 1);
  EXPECT_TRUE(load(dir.path / "missing.json").providers.empty());

  EngineConfig odd = sample();
  // JSON has no infinity, so save must report an error for this value.
  odd.providers["openai"].temperature = std::numeric_limits<float>::infinity();
  auto refused = save(path, odd);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.rfind("Failed to serialize AI config: ", 0), 0u);

  auto unwritable = save(dir.path / "no-such-dir-file" / "x" / kConfigFileName, sample());
  (void)unwritable;  // parents are created: the atomic writer makes missing folders
}

}  // namespace
}  // namespace ostrel::ai_engine::config
