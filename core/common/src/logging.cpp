/*
 * Installs spdlog's default logger for the process, with levels taken from the environment when
 * that text parses and from the caller's filter otherwise. A separate helper cuts the user part
 * out of a URL.
 */
#include "ostrel/common/logging.h"

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdlib>

namespace ostrel {
namespace {

bool valid_filter(const std::string& spec) {
  if (spec.empty()) return false;
  std::size_t start = 0;
  while (start <= spec.size()) {
    std::size_t comma = spec.find(',', start);
    std::string item = spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::string level = item.substr(item.find('=') == std::string::npos ? 0 : item.find('=') + 1);
    // from_str answers off for a name it does not know, so off counts only when spelled out.
    // "info,net=debug" has info and debug tested; a trailing comma leaves an empty level, which
    // fails.
    if (spdlog::level::from_str(level) == spdlog::level::off && level != "off") return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

}  // namespace

std::shared_ptr<spdlog::logger> init_logging(const std::string& target, const std::string& default_filter) {
  const char* no_color = std::getenv("NO_COLOR");
  auto mode = no_color && *no_color ? spdlog::color_mode::never : spdlog::color_mode::always;
  auto logger = std::make_shared<spdlog::logger>(target, std::make_shared<spdlog::sinks::stdout_color_sink_mt>(mode));
  logger->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%l%$ %n: %v", spdlog::pattern_time_type::utc);
  spdlog::set_default_logger(logger);
  const char* env = std::getenv("SPDLOG_LEVEL");
  std::string filter = env && valid_filter(env) ? env : default_filter;
  // Runs after set_default_logger, which registers the logger these levels are applied to.
  spdlog::cfg::helpers::load_levels(filter);
  return logger;
}

std::string redact_url(std::string url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  auto host_start = scheme + 3;
  auto at = url.find('@', host_start);
  auto slash = url.find('/', host_start);
  // After the scheme, "user:pw@host/a" becomes "host/a"; in "host/a@b" the @ follows the first
  // slash, so it belongs to the path and stays.
  if (at != std::string::npos && (slash == std::string::npos || at < slash)) url.erase(host_start, at + 1 - host_start);
  return url;
}

}  // namespace ostrel
