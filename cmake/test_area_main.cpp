// The main of a component's test programs (ostrel_add_component_tests). Each CTest entry runs
// the tests of one folder of the component's tests/ with --ostrel_test_area=<folder> ("." for the
// files directly in tests/); a test belongs to the folder of the file its TEST macro is written in.
// Without the flag the program runs all its tests. A test outside every folder that has an entry
// fails every entry, so none can go unrun, and a test is in exactly one folder, so none runs twice.
// A folder's own set-up (cmake/test_area.h) is set up for that folder's entry only. A program
// shared by several folders fails when a global test environment changes the process environment:
// that set-up would reach every folder's tests, not its own (other start-up code in test files
// keeps its folder out of the shared program, see OSTREL_TEST_START_UP_REGEX).
#include <gtest/gtest.h>

#include "test_area.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Written per program by ostrel_add_component_tests.
extern const char* const ostrel_test_root;
extern const char* const ostrel_test_build_dir;
extern const char* const ostrel_test_areas[];
extern char** environ;

namespace {

std::vector<std::string> environment() {
  std::vector<std::string> vars;
  for (char** var = environ; *var != nullptr; ++var) vars.emplace_back(*var);
  std::sort(vars.begin(), vars.end());
  return vars;
}

bool shared_program() { return ostrel_test_areas[0] != nullptr && ostrel_test_areas[1] != nullptr; }

// Names what differs between two environments, empty when nothing does.
std::string changed_environment(const std::vector<std::string>& before, const std::vector<std::string>& now) {
  std::vector<std::string> diff;
  std::set_symmetric_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(diff));
  std::string names;
  for (const std::string& var : diff) {
    const std::string name = var.substr(0, var.find('='));
    if (names.find(" " + name + " ") == std::string::npos) names += " " + name + " ";
  }
  return names;
}

// Global test environments set up for every test of the program, whichever folder it is in.
class SharedSetUpCheck : public testing::EmptyTestEventListener {
  void OnEnvironmentsSetUpStart(const testing::UnitTest&) override { before_ = environment(); }
  void OnEnvironmentsSetUpEnd(const testing::UnitTest&) override {
    const std::string changed = changed_environment(before_, environment());
    if (!changed.empty()) {
      ADD_FAILURE() << "a global test environment of this program shared by several test folders changed" << changed
                    << "for all of them; give its folder a program of its own";
    }
  }
  std::vector<std::string> before_;
};

// The folder below the tests root that holds file, "." for the root itself, empty when outside it.
// A relative file name is relative to the build tree, where the compiler ran.
std::string area_of(const char* file) {
  std::filesystem::path path(file);
  if (path.is_relative()) { path = std::filesystem::path(ostrel_test_build_dir) / path; }
  const std::filesystem::path rel = path.lexically_normal().lexically_relative(ostrel_test_root);
  if (rel.empty() || *rel.begin() == "..") { return ""; }
  if (std::next(rel.begin()) == rel.end()) { return "."; }
  return rel.begin()->string();
}

bool glob_matches(const char* pattern, const char* name) {
  for (; *pattern != '\0'; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (glob_matches(pattern + 1, rest)) { return true; }
        if (*rest == '\0') { return false; }
      }
    }
    if (*name == '\0' || (*pattern != '?' && *pattern != *name)) { return false; }
  }
  return *name == '\0';
}

bool any_matches(std::string_view patterns, const std::string& name) {
  while (!patterns.empty()) {
    const std::size_t colon = patterns.find(':');
    const std::string pattern(patterns.substr(0, colon));
    if (!pattern.empty() && glob_matches(pattern.c_str(), name.c_str())) { return true; }
    patterns = colon == std::string_view::npos ? std::string_view() : patterns.substr(colon + 1);
  }
  return false;
}

// GoogleTest's filter syntax: positive patterns, then optionally '-' and negative ones.
bool filter_accepts(std::string_view filter, const std::string& name) {
  const std::size_t dash = filter.find('-');
  const std::string_view positive = filter.substr(0, dash);
  const std::string_view negative = dash == std::string_view::npos ? std::string_view() : filter.substr(dash + 1);
  return any_matches(positive.empty() ? std::string_view("*") : positive, name) && !any_matches(negative, name);
}

bool is_known_area(const std::string& area) {
  for (const char* const* known = ostrel_test_areas; *known != nullptr; ++known) {
    if (area == *known) { return true; }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  constexpr std::string_view flag = "--ostrel_test_area=";
  const char* wanted = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag.data(), flag.size()) == 0) { wanted = argv[i] + flag.size(); }
  }
  if (wanted != nullptr && !is_known_area(wanted)) {
    std::cerr << "no test folder " << wanted << " under " << ostrel_test_root << "\n";
    return 1;
  }

  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  const std::string user_filter = GTEST_FLAG_GET(filter);
  std::string filter;
  bool unowned = false;
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& info = *suite.GetTestInfo(t);
      const std::string area = area_of(info.file());
      const std::string name = std::string(suite.name()) + "." + info.name();
      if (!is_known_area(area)) {
        std::cerr << name << " (" << info.file() << ") is in no test folder of " << ostrel_test_root << "\n";
        unowned = true;
      } else if (wanted != nullptr && area == wanted && filter_accepts(user_filter, name)) {
        filter += filter.empty() ? name : ":" + name;
      }
    }
  }
  // The set-ups of the folder that runs, never another folder's.
  std::vector<testing::Environment*> set_ups;
  std::set<std::string> set_up_areas;
  for (const ostrel::test_area::FolderEnvironment& folder : ostrel::test_area::folder_environments()) {
    const std::string area = area_of(folder.file.c_str());
    if (!is_known_area(area)) {
      std::cerr << "a folder set-up in " << folder.file << " is in no test folder of " << ostrel_test_root << "\n";
      unowned = true;
    }
    set_up_areas.insert(area);
    if (wanted == nullptr || area == wanted) { set_ups.push_back(folder.environment.get()); }
  }
  if (unowned) { return 1; }
  if (wanted == nullptr && set_up_areas.size() > 1) {
    std::cerr << "several folders of this program have set-ups of their own; run one with " << flag << "<folder>\n";
    return 1;
  }
  if (shared_program()) { testing::UnitTest::GetInstance()->listeners().Append(new SharedSetUpCheck); }
  if (wanted != nullptr) {
    // An empty positive list would mean every test.
    GTEST_FLAG_SET(filter, filter.empty() ? "-*" : filter);
  }
  // Outside the global environments, which the check above holds to changing nothing.
  for (testing::Environment* set_up : set_ups) { set_up->SetUp(); }
  const int result = RUN_ALL_TESTS();
  for (auto set_up = set_ups.rbegin(); set_up != set_ups.rend(); ++set_up) { (*set_up)->TearDown(); }
  return result;
}
