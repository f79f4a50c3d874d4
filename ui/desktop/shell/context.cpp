/*
 * Assembles the application's fixed description and checks its version and development address,
 * throwing before any context is returned if either is malformed.
 */
#include "shell/context.h"

#include <regex>
#include <stdexcept>

#include "version/version.h"

namespace ostrel::desktop::shell {

bool is_semantic_version(std::string_view text) {
  // Compiled once, on first use. regex_match must consume the whole text: "1.2.3-rc.1+b5" passes,
  // while "1.2", "v1.2.3" and "1.02.3" do not.
  static const std::regex kForm(
      R"((0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(-[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?(\+[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?)");
  return std::regex_match(text.begin(), text.end(), kForm);
}

AppContext build_app_context(assets::AssetTable table) {
  AppContext context;
  context.version = std::string(kAppVersion);
  if (!is_semantic_version(context.version))
    throw std::runtime_error("version is not a semantic version: " + context.version);
#if OSTREL_UI_DEV_SERVER
  context.dev_server_url = "http://localhost:5173/";
#endif
  if (!context.dev_server_url.empty() && !context.dev_server_url.starts_with("http://"))
    throw std::runtime_error("development address is not an http URL: " + context.dev_server_url);
  context.assets = table;
  context.page_policy = std::string(table.policy);
  return context;
}

}  // namespace ostrel::desktop::shell
