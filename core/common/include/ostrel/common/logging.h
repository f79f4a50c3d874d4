// Structured logging for the services: level filter from SPDLOG_LEVEL (e.g. "info,ostrel_git_core=debug").
#pragma once

#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace ostrel {

// Installs a logger named `target` writing to standard output as the default (colour codes unless
// NO_COLOR is non-empty); `default_filter` applies when SPDLOG_LEVEL is unset or invalid. Lines
// carry time, level, target, message and key=value fields.
std::shared_ptr<spdlog::logger> init_logging(const std::string& target, const std::string& default_filter);

// Removes user-info ("user:secret@") from a URL before it is logged.
std::string redact_url(std::string url);

}  // namespace ostrel
