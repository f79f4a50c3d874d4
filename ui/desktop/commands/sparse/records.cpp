#include "commands/sparse/records.h"

namespace ostrel::desktop::commands::sparse {

std::string sparse_profiles_file_text(const std::map<std::string, UiSparseProfile>& profiles) {
  Json by_name = Json::object();
  for (const auto& [name, profile] : profiles) by_name[name] = to_json(profile);
  Json root = Json::object();
  root["profiles"] = std::move(by_name);
  return indented_text(root);
}

}  // namespace ostrel::desktop::commands::sparse
