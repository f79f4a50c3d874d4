// The folder set-ups of a component's test programs (cmake/test_area.h), collected before main.
#include "test_area.h"

#include <cstdlib>

namespace ostrel::test_area {

namespace {

class VariablesSetUp : public ::testing::Environment {
 public:
  explicit VariablesSetUp(std::vector<std::pair<std::string, std::string>> variables)
      : variables_(std::move(variables)) {}
  void SetUp() override {
    for (const auto& [name, value] : variables_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::string>> variables_;
};

}  // namespace

std::vector<FolderEnvironment>& folder_environments() {
  // Filled by namespace-scope initialisers in any order of files, hence a function's own.
  static std::vector<FolderEnvironment> all;
  return all;
}

FolderSetUp add_folder_environment(std::unique_ptr<::testing::Environment> environment, std::source_location where) {
  folder_environments().push_back({where.file_name(), std::move(environment)});
  return {};
}

FolderSetUp set_folder_variables(std::vector<std::pair<std::string, std::string>> variables,
                                 std::source_location where) {
  return add_folder_environment(std::make_unique<VariablesSetUp>(std::move(variables)), where);
}

}  // namespace ostrel::test_area
