/*
 * Checks where resolve_google_access_token finds its token and which error it gives when there is
 * none. The fixture points PATH at a temporary folder, stub() writes the shell script that plays
 * gcloud there, and each call then picks up the script and environment as they stand, so a test
 * can change either between calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "chat/completion.h"
#include "ostrel/common/testing/temp_dir.h"

namespace ostrel::ai_engine::chat {
namespace {

// A `gcloud` stand-in on a PATH of its own (beside a link to `timeout`), so no real gcloud on
// this machine is ever run.
class GoogleAdc : public ::testing::Test {
 protected:
  void SetUp() override {
    old_path_ = std::getenv("PATH");
    std::filesystem::create_symlink("/usr/bin/timeout", dir_.path / "timeout");
    setenv("PATH", dir_.path.c_str(), 1);
    // A set variable wins over gcloud and would hide the stub. Clearing it here also removes the
    // value that the first test leaves behind.
    unsetenv("OSTREL_GOOGLE_ACCESS_TOKEN");
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }
  void stub(const std::string& script) {
    auto path = dir_.path / "gcloud";
    // The stream is a temporary and closes at the end of this statement, so the script is complete
    // before it is made executable and run.
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    ::chmod(path.c_str(), 0755);
  }
  ostrel::testing::TempDir dir_;
  std::string old_path_;
};

TEST_F(GoogleAdc, TokenComesFromTheVariableOrGcloud) {
  // The script prints only for exactly these arguments; with others the test fails, and so does
  // the script.
  stub("[ \"$*\" = 'auth application-default print-access-token' ] && echo '  ya29.token  '");
  auto token = resolve_google_access_token();
  ASSERT_TRUE(token) << token.error().message;
  EXPECT_EQ(*token, "ya29.token");
  setenv("OSTREL_GOOGLE_ACCESS_TOKEN", "  env-token ", 1);
  EXPECT_EQ(*resolve_google_access_token(), "env-token");
  // A variable of spaces counts as unset, so the stub's token is used again.
  setenv("OSTREL_GOOGLE_ACCESS_TOKEN", "   ", 1);
  EXPECT_EQ(*resolve_google_access_token(), "ya29.token");
}

TEST_F(GoogleAdc, FailuresKeepTheirTexts) {
  struct Case {
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {"echo ' not logged in ' >&2; exit 1",
       "Google ADC is not ready. Run `gcloud auth application-default login`. not logged in"},
      {"exit 0", "Google ADC did not return an access token."},
  };
  for (const auto& c : cases) {
    stub(c.script);
    auto token = resolve_google_access_token();
    ASSERT_FALSE(token) << c.script;
    EXPECT_EQ(token.error().code, ErrorCode::kFailedPrecondition);
    EXPECT_EQ(token.error().message, c.message);
  }
  // With no gcloud on PATH the text differs from that of a gcloud that runs and fails; only its
  // fixed start is compared.
  std::filesystem::remove(dir_.path / "gcloud");
  auto missing = resolve_google_access_token();
  ASSERT_FALSE(missing);
  EXPECT_EQ(
      missing.error().message.rfind("Google ADC is not available. Run `gcloud auth application-default login` or set "
                                    "OSTREL_GOOGLE_ACCESS_TOKEN. ",
                                    0),
      0u)
      << missing.error().message;
}

}  // namespace
}  // namespace ostrel::ai_engine::chat
