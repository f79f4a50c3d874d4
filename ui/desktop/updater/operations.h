// The page's updater operations as the window shell calls them: an operation name and its JSON
// arguments in, the JSON reply or the error text out, download progress as events.
//
//   "check"                 args {"headers"?: {name: text}, "timeout"?: milliseconds (30000)}
//                           -> null (no update) or {"version", "currentVersion", "date", "body"}
//                              (date and body null when the manifest has none)
//   "download_and_install"  args as "check" (timeout default 120000); installs the update the
//                           last check found -> {"version"}
//
// While downloading, "updater:progress" events carry {"event": "started", "contentLength": n or
// null}, then {"event": "progress", "chunkLength": n} per piece, then {"event": "finished"}.
// Calls block on the network: run them off the window's main thread.
#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "commands/bridge.h"
#include "updater/updater.h"

namespace ostrel::desktop::updater {

inline constexpr char kProgressEvent[] = "updater:progress";

class UpdaterOperations {
 public:
  explicit UpdaterOperations(UpdaterSettings settings = default_updater_settings());

  commands::Answer run(std::string_view operation, const commands::Json& args, commands::EventSink& events);

 private:
  commands::Answer check(const RequestOptions& options);
  commands::Answer install(const RequestOptions& options, commands::EventSink& events);

  const UpdaterSettings settings_;
  std::mutex mu_;
  std::optional<AvailableUpdate> pending_;  // what the last check found
  std::mutex install_mu_;                   // one install at a time
};

}  // namespace ostrel::desktop::updater
