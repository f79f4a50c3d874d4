/*
 * Maps an operation name and JSON arguments to the update functions and turns their results into a
 * JSON reply or a failure. Arguments become request options before any network call. A check
 * leaves its result in pending_, and an install works from that, so the page supplies headers and
 * a timeout but no download address or signature. mu_ guards pending_ and is held only to copy,
 * set or clear it, while install_mu_ is held for a whole install.
 */
#include "updater/operations.h"

#include <cstdint>

#include "ostrel/common/text.h"

namespace ostrel::desktop::updater {
namespace {

using commands::Json;

constexpr std::chrono::milliseconds kCheckTimeout{30000};
constexpr std::chrono::milliseconds kInstallTimeout{120000};

// Refuses an empty name, blanks, control characters, bytes outside ASCII and the colon that ends a
// name: "X-Id" passes, "X Id" and "X:Id" do not.
bool header_name_ok(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= 0x20 || c >= 0x7f || c == ':') return false;
  return true;
}

// Header values go into the request line by line: no control characters.
bool header_value_ok(std::string_view value) {
  // Read as unsigned, bytes from 0x80 up pass, so UTF-8 values are accepted. An empty value passes
  // too.
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

// A missing or null member keeps its default; one of the wrong type fails the whole call.
Result<RequestOptions> read_request_options(const Json& args, std::chrono::milliseconds default_timeout) {
  if (!args.is_object()) return invalid_argument("updater arguments must be an object");
  RequestOptions options;
  options.timeout = default_timeout;
  if (auto it = args.find("headers"); it != args.end() && !it->is_null()) {
    if (!it->is_object()) return invalid_argument("updater \"headers\" must be an object");
    for (const auto& [name, value] : it->items()) {
      if (!value.is_string())
        return invalid_argument("updater header \"" + bounded_quote(name) + "\" must be a string");
      std::string text = value.get<std::string>();
      if (!header_name_ok(name) || !header_value_ok(text))
        return invalid_argument("updater header \"" + bounded_quote(name) + "\" is not a valid header");
      options.headers.emplace_back(name, std::move(text));
    }
  }
  if (auto it = args.find("timeout"); it != args.end() && !it->is_null()) {
    // The type test comes first, so the value is read only from an integer: 1500 passes, while
    // 1500.5, "1500" and 0 are refused.
    if (!it->is_number_integer() || it->get<std::int64_t>() <= 0)
      return invalid_argument("updater \"timeout\" must be a positive number of milliseconds");
    options.timeout = std::chrono::milliseconds(it->get<std::int64_t>());
  }
  return options;
}

Json optional_json(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

UpdaterOperations::UpdaterOperations(UpdaterSettings settings) : settings_(std::move(settings)) {}

commands::Answer UpdaterOperations::run(std::string_view operation, const Json& args, commands::EventSink& events) {
  bool is_check = operation == "check";
  // Past this test, is_check being false can only mean an install.
  if (!is_check && operation != "download_and_install")
    return commands::failure_of(ErrorCode::kPermissionDenied,
                                "updater operation \"" + bounded_quote(operation) + "\" not allowed");
  auto options = read_request_options(args, is_check ? kCheckTimeout : kInstallTimeout);
  if (!options) return commands::failure_of(options.error());
  return is_check ? check(*options) : install(*options, events);
}

commands::Answer UpdaterOperations::check(const RequestOptions& options) {
  auto found = check_for_update(settings_, options);
  std::lock_guard lock(mu_);
  // Cleared before the result is examined, so after a failed check, or one that found nothing, an
  // install has no older update to pick up.
  pending_.reset();
  if (!found) return commands::failure_of(found.error());
  if (!*found) return Json(nullptr);
  pending_ = **found;
  const UpdateManifest& m = pending_->manifest;
  return Json{{"version", m.version},
              {"currentVersion", pending_->current_version},
              {"date", optional_json(m.date)},
              {"body", optional_json(m.notes)}};
}

commands::Answer UpdaterOperations::install(const RequestOptions& options, commands::EventSink& events) {
  // A second install fails at once instead of waiting for the first. The lock lasts until this
  // method returns.
  std::unique_lock install_lock(install_mu_, std::try_to_lock);
  if (!install_lock) return commands::failure_of(ErrorCode::kAborted, "an update is already being installed");
  std::optional<AvailableUpdate> update;
  {
    std::lock_guard lock(mu_);
    // Working on a copy lets a check replace pending_ during the download without changing the
    // update being installed.
    update = pending_;
  }
  if (!update)
    return commands::failure_of(ErrorCode::kFailedPrecondition, "no update to install: check for an update first");
  // Progress is best effort: a page that stopped listening must not stop the install.
  FetchProgress progress;
  progress.started = [&events](std::optional<std::uint64_t> length) {
    (void)events.emit(kProgressEvent,
                      Json{{"event", "started"}, {"contentLength", length ? Json(*length) : Json(nullptr)}});
  };
  progress.chunk = [&events](std::uint64_t length) {
    (void)events.emit(kProgressEvent, Json{{"event", "progress"}, {"chunkLength", length}});
  };
  auto finished = [&events] { (void)events.emit(kProgressEvent, Json{{"event", "finished"}}); };
  if (auto r = download_and_install(settings_, *update, options, &progress, finished); !r)
    return commands::failure_of(r.error());
  {
    std::lock_guard lock(mu_);
    // Reached only on success: after a failed install the update stays pending and can be tried
    // again without a new check.
    pending_.reset();
  }
  return Json{{"version", update->manifest.version}};
}

}  // namespace ostrel::desktop::updater
