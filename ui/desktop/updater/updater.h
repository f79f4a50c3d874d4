// The application's self-update: ask the update endpoints for a manifest of a newer release,
// then download its archive, verify the signature against the built-in key before anything is
// unpacked, and install it over the installed copy.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/common/error.h"
#include "updater/fetch.h"
#include "updater/manifest.h"

namespace ostrel::desktop::updater {

// The running build's update settings. Each endpoint is a feed address ending in "/v1/<feed>";
// the request path adds the target system, the architecture and the running version.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;  // the public-key file's text
  std::string current_version;
  std::string target = "linux";
  std::string arch;
  bool allow_plain_http = false;
  std::filesystem::path installed_copy;  // the folder of the running program
};

// Development and test builds only: the loopback feed listens on 127.0.0.1 at this port unless
// the variable names another, so that test runs side by side each serve a feed of their own.
inline constexpr std::uint16_t kLoopbackFeedPort = 14550;
inline constexpr char kLoopbackFeedPortVariable[] = "OSTREL_DEV_UPDATE_PORT";

// The feed's port from the variable's value: unset or empty is the default; anything but a port
// from 1 to 65535 is refused, so a mistyped setting never falls back to the shared port.
Result<std::uint16_t> loopback_feed_port(const char* value);

// "http://127.0.0.1:<port>": the origin the page's policy allows for the feed.
std::string loopback_feed_origin(std::uint16_t port);

// The shipped settings: the HTTPS update server first; development and test builds add the
// loopback endpoint on `loopback_port` and allow plain HTTP for it. A release build has neither,
// so no local process can offer it versions or notes.
UpdaterSettings default_updater_settings(std::uint16_t loopback_port = kLoopbackFeedPort);

// "https://host/v1/desktop" -> "https://host/v1/desktop/linux/x86_64/0.1.0".
std::string endpoint_url(const std::string& endpoint, const UpdaterSettings& settings);

struct RequestOptions {
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds timeout{30000};
};

struct AvailableUpdate {
  UpdateManifest manifest;
  std::string current_version;
};

// Tries the endpoints in order: one that fails or answers other than 2xx is skipped; 204 means
// no update; a manifest whose version is not newer than the running one is no update either.
// Fails when every endpoint failed, or on a bad manifest.
Result<std::optional<AvailableUpdate>> check_for_update(const UpdaterSettings& settings, const RequestOptions& options);

// Downloads the update, verifies its signature, then installs it. A build tree is refused after
// verification, with nothing changed. `progress` sees the download; `finished` is called once the
// download is complete.
Result<> download_and_install(const UpdaterSettings& settings, const AvailableUpdate& update,
                              const RequestOptions& options, const FetchProgress* progress = nullptr,
                              const std::function<void()>& finished = {});

}  // namespace ostrel::desktop::updater
