/*
 * Builds the updater's settings, asks the feeds for a newer version, and downloads, verifies and
 * installs an archive. The functions keep no state between calls: the manifest returned by a check
 * carries the archive's address and signature into the later install. Feed and archive requests
 * share one way of building fetch options, so the same headers, timeout and plain HTTP rule reach
 * both.
 */
#include "updater/updater.h"

#include <system_error>

#include "version/version.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/logging.h"
#include "updater/install.h"
#include "updater/signature.h"
#include "updater/signing_key.h"

#ifndef OSTREL_DEVELOPMENT_BUILD
// A build that does not define the macro counts as a release build, so the loopback feed has to be
// switched on explicitly.
#define OSTREL_DEVELOPMENT_BUILD 0
#endif

namespace ostrel::desktop::updater {
namespace {

constexpr char kReleaseEndpoint[] = "https://updates.ostrel.app/v1/desktop";
constexpr char kFeedPath[] = "/v1/desktop";

// The full timeout is handed to each request; it is not divided among the endpoints.
FetchOptions fetch_options(const UpdaterSettings& settings, const RequestOptions& options) {
  return FetchOptions{options.headers, options.timeout, settings.allow_plain_http};
}

}  // namespace

Result<std::uint16_t> loopback_feed_port(const char* value) {
  // The null test must come first, as the second test reads the first character.
  if (!value || !*value) return kLoopbackFeedPort;
  auto port = parse_port(value);
  if (!port || *port == 0)
    return invalid_argument(std::string(kLoopbackFeedPortVariable) + " must be a port from 1 to 65535, not \"" + value +
                            "\"");
  return *port;
}

std::string loopback_feed_origin(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

UpdaterSettings default_updater_settings(std::uint16_t loopback_port) {
  UpdaterSettings s;
  s.endpoints.push_back(kReleaseEndpoint);
  // An ordinary if rather than a preprocessor one, so the development branch is compiled in every
  // build and cannot silently break.
  if (OSTREL_DEVELOPMENT_BUILD) {
    s.endpoints.push_back(loopback_feed_origin(loopback_port) + kFeedPath);
    s.allow_plain_http = true;
  }
  s.public_key = kUpdateSigningKey;
  s.current_version = std::string(kAppVersion);
#if defined(__x86_64__)
  s.arch = "x86_64";
#elif defined(__aarch64__)
  s.arch = "aarch64";
#else
  s.arch = "unknown";
#endif
  std::error_code ec;
  // With the error code overload an unreadable link yields an empty path instead of an exception.
  // Otherwise the program's file name is cut off: "/opt/app/prog" gives "/opt/app".
  s.installed_copy = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  return s;
}

// The parts are joined as they are, without escaping, so an endpoint must not end in a slash.
std::string endpoint_url(const std::string& endpoint, const UpdaterSettings& settings) {
  return endpoint + "/" + settings.target + "/" + settings.arch + "/" + settings.current_version;
}

Result<std::optional<AvailableUpdate>> check_for_update(const UpdaterSettings& settings,
                                                        const RequestOptions& options) {
  // Parsed before any request, so an unusable running version fails without network traffic.
  auto current = parse_semantic_version(settings.current_version);
  if (!current) return current.error();
  std::string failures;
  for (const std::string& endpoint : settings.endpoints) {
    std::string url = endpoint_url(endpoint, settings);
    auto response = http_get(url, fetch_options(settings, options));
    std::string failure;
    if (!response) {
      failure = response.error().message;
    } else if (response->status == 204) {
      // This is a full answer, not a failure: later endpoints are not asked.
      return std::optional<AvailableUpdate>();
    } else if (response->status < 200 || response->status >= 300) {
      failure = redact_url(url) + " answered status " + std::to_string(response->status);
    } else {
      auto manifest = parse_manifest(response->body);
      // A bad manifest also ends the search instead of moving on to the next endpoint.
      if (!manifest) return manifest.error();
      auto offered = parse_semantic_version(manifest->version);
      // Parsed versions compare by number, so 0.10.0 is newer than 0.9.0, which a text comparison
      // would reverse. An equal version is no update.
      if (*offered <= *current) return std::optional<AvailableUpdate>();
      return std::optional<AvailableUpdate>(AvailableUpdate{std::move(*manifest), settings.current_version});
    }
    // Only the failure branches get here; each reason is also kept for the final error.
    spdlog::info("updater: skipping endpoint: {}", failure);
    if (!failures.empty()) failures += "; ";
    failures += failure;
  }
  // With no endpoints the loop collects nothing, which gives this case its own message.
  if (failures.empty()) return Error{ErrorCode::kUnavailable, "no update endpoint is configured"};
  return Error{ErrorCode::kUnavailable, "no update endpoint answered: " + failures};
}

Result<> download_and_install(const UpdaterSettings& settings, const AvailableUpdate& update,
                              const RequestOptions& options, const FetchProgress* progress,
                              const std::function<void()>& finished) {
  // Key and signature are parsed before the download, so a malformed one fails without fetching
  // the archive.
  auto key = parse_public_key(settings.public_key);
  if (!key) return key.error();
  auto signature = parse_signature(update.manifest.signature);
  if (!signature) return signature.error();
  auto response = http_get(update.manifest.url, fetch_options(settings, options), progress);
  // Keeps the original error code and only adds context to the message.
  if (!response) return Error{response.error().code, "update download failed: " + response.error().message};
  if (response->status < 200 || response->status >= 300)
    return Error{ErrorCode::kUnavailable, "update download failed: " + redact_url(update.manifest.url) +
                                              " answered status " + std::to_string(response->status)};
  // Called before verification, so it reports a complete download, not an installed update: the
  // steps below can still fail.
  if (finished) finished();
  // Verification must stay ahead of unpacking. It checks the same bytes in memory that are handed
  // to install_archive, so nothing is read again in between.
  if (auto verified = verify_signature(*key, *signature, response->body); !verified) return verified.error();
  if (auto copy = check_installed_copy(settings.installed_copy); !copy) return copy.error();
  return install_archive(response->body, settings.installed_copy);
}

}  // namespace ostrel::desktop::updater
