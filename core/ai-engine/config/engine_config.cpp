/*
 * Reads and writes the engine's configuration as JSON text. save goes through serialize and then
 * an atomic file write; load goes through parse and falls back to a default configuration when
 * there is nothing usable, so starting up does not depend on a good file. The text is laid out by
 * hand, which fixes the member order and lets temperatures be written as short float text rather
 * than widened doubles.
 */
#include "config/engine_config.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/run_dir.h"

namespace ostrel::ai_engine::config {
namespace {

using nlohmann::json;

std::string indent(int level) { return std::string(static_cast<size_t>(level) * 2, ' '); }

// Strict handling throws on text that is not valid UTF-8; serialize catches that and returns it as
// an error.
std::string quote(const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::strict); }

// Shortest text that reads back as the same float; whole numbers keep ".0".
std::string float_text(float value) {
  char buf[64];
  // Nine significant digits are enough to restore any finite float, so the loop ends with an exact
  // text. 0.7f stops at one digit with "0.7"; 1 gives "1" and becomes "1.0"; 100 stops at "1e+02",
  // which has an exponent and stays as it is.
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) break;
  }
  std::string s = buf;
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

// An absent member reads as an empty string, but one that is present with another type, null
// included, is an error.
Result<std::string> text_member(const json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end()) return std::string();
  if (!it->is_string()) return invalid_argument(std::string("\"") + name + "\" must be a string");
  return it->get<std::string>();
}

}  // namespace

Result<std::filesystem::path> config_path() {
  auto run = ostrel_run_dir();
  if (!run) return run;
  return *run / kConfigFileName;
}

Result<std::string> serialize(const EngineConfig& config) {
  try {
    std::string out = "{\n" + indent(1) + "\"default_provider\": " + quote(config.default_provider) + ",\n";
    out += indent(1) + "\"providers\": ";
    if (config.providers.empty()) {
      out += "{}";
    } else {
      out += "{\n";
      size_t n = 0;
      for (const auto& [id, p] : config.providers) {
        // JSON cannot express NaN or infinity, and float_text relies on a finite value, so one bad
        // entry refuses the whole configuration.
        if (!std::isfinite(p.temperature))
          return internal_error("Failed to serialize AI config: temperature is not a finite number");
        out += indent(2) + quote(id) + ": {\n";
        out += indent(3) + "\"model\": " + quote(p.model) + ",\n";
        out += indent(3) + "\"temperature\": " + float_text(p.temperature) + ",\n";
        out += indent(3) + "\"endpoint\": " + quote(p.endpoint) + ",\n";
        out += indent(3) + "\"prompt_template\": " + quote(p.prompt_template) + ",\n";
        out += indent(3) + "\"auth_mode\": " + quote(p.auth_mode) + ",\n";
        out += indent(3) + "\"auth_account_label\": " + quote(p.auth_account_label) + "\n";
        // n counts the entries written so far: with two providers the first sees 1 < 2 and gets a
        // comma, the second sees 2 < 2 and gets none.
        out += indent(2) + "}" + (++n < config.providers.size() ? ",\n" : "\n");
      }
      out += indent(1) + "}";
    }
    out += "\n}";
    return out;
  } catch (const json::exception& e) {
    return internal_error(std::string("Failed to serialize AI config: ") + e.what());
  }
}

// The first member of a wrong type fails the whole parse, so no partly read configuration is
// returned. Members with unknown names are ignored.
Result<EngineConfig> parse(std::string_view text) {
  // Duplicate members (a provider id given twice included) and trailing text are refused.
  auto doc = ostrel::json::parse_strict(text);
  if (!doc) return doc.error();
  const json& root = *doc;
  if (!root.is_object()) return invalid_argument("the configuration must be an object");
  EngineConfig config;
  auto dp = text_member(root, "default_provider");
  if (!dp) return dp.error();
  config.default_provider = *dp;
  if (auto it = root.find("providers"); it != root.end()) {
    if (!it->is_object()) return invalid_argument("\"providers\" must be an object");
    for (const auto& [id, entry] : it->items()) {
      if (!entry.is_object()) return invalid_argument("a provider entry must be an object");
      ProviderConfigInner p;
      // Pairs each member name with the address of its field in p, so the same type check serves
      // all of them. The pointers are used before p is moved into the map.
      for (auto [name, field] : {std::pair{"model", &p.model}, std::pair{"endpoint", &p.endpoint},
                                 std::pair{"prompt_template", &p.prompt_template}, std::pair{"auth_mode", &p.auth_mode},
                                 std::pair{"auth_account_label", &p.auth_account_label}}) {
        auto v = text_member(entry, name);
        if (!v) return v.error();
        *field = *v;
      }
      // Without this member the entry keeps the default temperature of ProviderConfigInner.
      if (auto t = entry.find("temperature"); t != entry.end()) {
        if (!t->is_number()) return invalid_argument("\"temperature\" must be a number");
        p.temperature = t->get<float>();
      }
      config.providers[id] = std::move(p);
    }
  }
  return config;
}

EngineConfig load(const std::filesystem::path& path) {
  auto text = read_file(path);
  // A file that cannot be read, a missing one included, gives the defaults without a log line.
  if (!text) return {};
  auto parsed = parse(*text);
  if (parsed) return std::move(parsed).value();
  auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto aside = path;
  aside += ".unreadable-" + std::to_string(stamp);
  std::error_code ec;
  // Moving the rejected file away keeps its content from being overwritten by a later save to the
  // same path. The suffix follows the full file name and holds the time in seconds.
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    spdlog::warn("AI configuration could not be read and could not be set aside path={} reason={} error={}",
                 path.string(), parsed.error().message, ec.message());
  } else {
    spdlog::warn("AI configuration could not be read; kept aside path={} reason={}", aside.string(),
                 parsed.error().message);
  }
  return {};
}

Result<> save(const std::filesystem::path& path, const EngineConfig& config) {
  // Serialized in full before the file is touched, so a configuration that cannot be written as
  // JSON leaves the existing file as it was.
  auto text = serialize(config);
  if (!text) return text.error();
  // Mode 0600 limits the file to its owner.
  if (auto written = write_file_atomic(path, *text, 0600); !written)
    return internal_error("Failed to save AI config: " + std::string(os_reason_of(written.error())));
  return success();
}

}  // namespace ostrel::ai_engine::config
