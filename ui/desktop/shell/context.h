// The fixed description of the desktop application that the window needs before it opens:
// identity, the one window, where the page comes from, and the embedded page.
#pragma once

#include <string>
#include <string_view>

#include "assets/asset_table.h"

namespace ostrel::desktop::shell {

struct WindowSpec {
  std::string label = "main";
  std::string title = "Ostrel";
  int width = 1280;
  int height = 800;
  bool decorated = false;
};

struct AppContext {
  std::string product_name = "Ostrel";
  std::string version;
  std::string identifier = "app.ostrel.desktop";
  WindowSpec window;
  std::string page_origin = "ostrel://localhost";
  std::string start_path = "/index.html";
  // Set in builds that serve the page from the development server (with developer tools).
  std::string dev_server_url;
  assets::AssetTable assets;
  // The policy the page goes out with, before the script hashes: the generated one, with the
  // loopback update origin the running development build actually uses.
  std::string page_policy;
};

// Builds the context; throws std::runtime_error when a fixed value does not parse (the version
// as a semantic version, the development address as an http URL).
AppContext build_app_context(assets::AssetTable table);

// True for "MAJOR.MINOR.PATCH" with optional pre-release and build parts.
bool is_semantic_version(std::string_view text);

}  // namespace ostrel::desktop::shell
