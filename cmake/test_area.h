// Set-up of one test folder of a component's test programs (see cmake/test_area_main.cpp).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test_area {

// What a folder set-up returns, for the initialiser of a namespace-scope constant in a test file:
// `const auto kHooksEnv = add_folder_environment(...);` (a name of its own per file: files of
// several folders share a unity batch).
struct FolderSetUp {};

// Sets `environment` up before the first test of the folder holding `where`'s file and tears it
// down after its last, when that folder's entry runs; the other folders of the same program never
// see it, so a folder needs no program of its own for a set-up of its own.
FolderSetUp add_folder_environment(std::unique_ptr<::testing::Environment> environment,
                                   std::source_location where = std::source_location::current());

// A folder set-up that sets environment variables.
FolderSetUp set_folder_variables(std::vector<std::pair<std::string, std::string>> variables,
                                 std::source_location where = std::source_location::current());

// Where a folder's set-ups were written; filled before main runs, read by the test main only.
struct FolderEnvironment {
  std::string file;
  std::unique_ptr<::testing::Environment> environment;
};
std::vector<FolderEnvironment>& folder_environments();

}  // namespace ostrel::test_area
