/*
 * Covers how a service finds the address it listens on and the one its clients dial. Listen
 * addresses are parsed from numeric text, optionally in an http URL form, and normalised. Each
 * endpoint names a listen variable and a client variable, and falls back to a Unix socket under
 * the run directory. The endpoint tests change the process environment, so they set or clear each
 * variable before reading it and clear it again afterwards.
 */
#include "ostrel/common/listen_address.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ostrel/common/endpoints.h"

namespace {

TEST(ListenAddress, ReadsSocketAddressesAndTheUrlForm) {
  struct Case {
    const char* in;
    const char* text;  // nullptr: refused
    bool loopback;
  };
  for (const Case& c : std::vector<Case>{
           {"127.0.0.1:60058", "127.0.0.1:60058", true},
           {"127.9.9.9:1", "127.9.9.9:1", true},
           {"[::1]:60051", "[::1]:60051", true},
           {"[0:0:0:0:0:0:0:1]:7", "[::1]:7", true},
           {"0.0.0.0:6000", "0.0.0.0:6000", false},
           {"[::ffff:127.0.0.1]:6000", "[::ffff:127.0.0.1]:6000", false},
           {"192.0.2.1:0", "192.0.2.1:0", false},
           {"http://127.0.0.1:60058", "127.0.0.1:60058", true},
           {"http://127.0.0.1:60058/", "127.0.0.1:60058", true},
           {"http://[::1]:60058/", "[::1]:60058", true},
           {"http://127.0.0.1:60058//", nullptr, false},
           {"https://127.0.0.1:60058", nullptr, false},
           {"localhost:60058", nullptr, false},
           {"http://localhost:60058", nullptr, false},
           {"127.0.0.1", nullptr, false},
           {"127.0.0.1:", nullptr, false},
           {"127.0.0.1:65536", nullptr, false},
           {"127.0.0.1:060058", nullptr, false},
           {"127.0.0.1:+1", nullptr, false},
           {"::1:60051", nullptr, false},
           {"[::1]60051", nullptr, false},
           {"[127.0.0.1]:1", nullptr, false},
           {"", nullptr, false},
       }) {
    auto r = ostrel::parse_listen_address(c.in);
    // Refused inputs share one message, whichever part of the address was wrong.
    if (c.text == nullptr) {
      ASSERT_FALSE(r.ok()) << c.in;
      EXPECT_EQ(r.error().code, ostrel::ErrorCode::kInvalidArgument);
      EXPECT_EQ(r.error().message, "invalid socket address syntax");
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.in;
    EXPECT_EQ(r->text(), c.text) << c.in;
    EXPECT_EQ(r->is_loopback(), c.loopback) << c.in;
  }
}

TEST(Endpoints, DefaultsAndVariablesOfEveryService) {
  struct Case {
    const ostrel::ServiceEndpoint& e;
    const char* listen;
    const char* client;
    const char* socket;
  };
  ::setenv("OSTREL_RUN_DIR", "/r", 1);
  // Indexer, search and cred use a single variable for both roles; the other three have separate
  // names for listening and for dialling. The sockets follow from the run directory set above, so
  // with "/r" they all lie in /r/services.
  for (const Case& c : std::vector<Case>{
           {ostrel::kGitCoreEndpoint, "OSTREL_GIT_CORE_ADDR", "OSTREL_REPO_ADDR", "unix:/r/services/git-core.sock"},
           {ostrel::kDiffEngineEndpoint, "OSTREL_DIFF_ENGINE_ADDR", "OSTREL_DIFF_ADDR",
            "unix:/r/services/diff-engine.sock"},
           {ostrel::kIndexerEndpoint, "OSTREL_INDEXER_ADDR", "OSTREL_INDEXER_ADDR", "unix:/r/services/indexer.sock"},
           {ostrel::kSearchEndpoint, "OSTREL_SEARCH_ADDR", "OSTREL_SEARCH_ADDR", "unix:/r/services/search.sock"},
           {ostrel::kAiEngineEndpoint, "OSTREL_AI_ENGINE_ADDR", "OSTREL_AI_ADDR", "unix:/r/services/ai-engine.sock"},
           {ostrel::kCredEndpoint, "OSTREL_CRED_ADDR", "OSTREL_CRED_ADDR", "unix:/r/services/cred.sock"},
       }) {
    EXPECT_EQ(c.e.listen_variable, c.listen);
    EXPECT_EQ(c.e.client_variable, c.client);
    EXPECT_EQ(ostrel::private_service_address(c.e), c.socket);
    // Unset, both roles meet on the private socket; set, the listen variable is read as a
    // numeric socket address.
    ::unsetenv(std::string(c.e.listen_variable).c_str());
    ::unsetenv(std::string(c.e.client_variable).c_str());
    // Both variables were cleared first, since a value inherited from the caller's environment
    // would hide the fallback.
    EXPECT_EQ(ostrel::listen_address_from_env(c.e), c.socket);
    EXPECT_EQ(ostrel::client_address_from_env(c.e), c.socket);
    auto target = ostrel::backend_listen_target(c.e);
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(*target, c.socket);
    ::setenv(std::string(c.e.listen_variable).c_str(), "[::1]:9", 1);
    // Unlike listen_address_from_env, this returns a result that can fail, because the variable's
    // text is parsed here.
    target = ostrel::backend_listen_target(c.e);
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(*target, "[::1]:9");
    ::setenv(std::string(c.e.listen_variable).c_str(), "localhost:9", 1);
    // A host name is an error and not a reason to fall back to the private socket, so a mistyped
    // setting shows up.
    target = ostrel::backend_listen_target(c.e);
    ASSERT_FALSE(target.ok());
    EXPECT_EQ(target.error().message, ostrel::kInvalidSocketAddressText);
    ::unsetenv(std::string(c.e.listen_variable).c_str());
  }
  ::unsetenv("OSTREL_RUN_DIR");
}

TEST(Endpoints, VariableIsUsedWhenSetAndValidText) {
  // Worked out at run time, so the checks hold whatever run directory is in force.
  const std::string private_socket = ostrel::private_service_address(ostrel::kAiEngineEndpoint);
  ::unsetenv("OSTREL_AI_ADDR");
  EXPECT_EQ(ostrel::client_address_from_env(ostrel::kAiEngineEndpoint), private_socket);
  ::setenv("OSTREL_AI_ADDR", "", 1);
  // Set but empty still counts as set: the empty text is returned, not the private socket.
  EXPECT_EQ(ostrel::client_address_from_env(ostrel::kAiEngineEndpoint), "");
  ::setenv("OSTREL_AI_ADDR", "\xff", 1);
  // A value that is not valid UTF-8 is treated as if the variable were unset.
  EXPECT_EQ(ostrel::client_address_from_env(ostrel::kAiEngineEndpoint), private_socket);
  ::setenv("OSTREL_AI_ENGINE_ADDR", "[::1]:9", 1);
  EXPECT_EQ(ostrel::listen_address_from_env(ostrel::kAiEngineEndpoint), "[::1]:9");
  ::unsetenv("OSTREL_AI_ADDR");
  ::unsetenv("OSTREL_AI_ENGINE_ADDR");
}

}  // namespace
