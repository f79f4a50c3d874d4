/*
 * Settles the address a service is reached or listened at: the environment's word first, then a
 * fallback. A variable counts only when it is set and valid UTF-8. The fallback is the caller's
 * own text in one case and a Unix socket under the run directory in the other.
 */
#include "ostrel/common/endpoints.h"

#include <cstdlib>

#include "ostrel/common/listen_address.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/base/utf8.h"

namespace ostrel {

std::filesystem::path services_folder() {
  auto run = run_dir_path();
  return run ? *run / "services" : std::filesystem::path();
}

std::string private_service_address(const ServiceEndpoint& e) {
  const std::filesystem::path folder = services_folder();
  // No home, no run directory: no program starts then, and no address is made up.
  if (folder.empty()) return std::string(kUnixAddressPrefix);
  return std::string(kUnixAddressPrefix) + (folder / e.socket_name).string();
}

std::string address_from_env(std::string_view variable, std::string_view fallback) {
  // getenv needs a terminated string, which a string_view need not be, hence the copy.
  const char* value = std::getenv(std::string(variable).c_str());
  if (value != nullptr && is_valid_utf8(value)) return value;
  return std::string(fallback);
}

Result<std::string> backend_listen_target(const ServiceEndpoint& e) {
  const char* value = std::getenv(std::string(e.listen_variable).c_str());
  if (value == nullptr || !is_valid_utf8(value)) return private_service_address(e);
  auto parsed = parse_listen_address(value);
  // A value that does not parse is an error, not a reason to use the private socket.
  if (!parsed) return std::move(parsed).error();
  return parsed->text();
}

}  // namespace ostrel
