#include "ostrel/common/secret_variables.h"

#include <algorithm>

namespace ostrel {

bool is_secret_variable(std::string_view name) {
  return std::find(kSecretVariables.begin(), kSecretVariables.end(), name) != kSecretVariables.end();
}

void remove_secret_variables(std::vector<std::string>& env) {
  std::erase_if(env, [](const std::string& entry) {
    std::string_view e(entry);
    return is_secret_variable(e.substr(0, e.find('=')));
  });
}

void remove_secret_variables(std::map<std::string, std::string>& env) {
  std::erase_if(env, [](const auto& kv) { return is_secret_variable(kv.first); });
}

}  // namespace ostrel
