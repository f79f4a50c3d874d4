/*
 * Builds the sidecar's settings from environment variables: the audit log's place and signer, the
 * gateway flag and the table of tool servers. Problems with the audit setup become warnings and
 * the start goes on. The bridge address is not part of the settings: served_tools hands over
 * bridge_endpoint as a function, which reads the environment anew whenever it is called.
 */
#include "server/settings.h"

#include <stdlib.h>

#include <iostream>
#include <string>

#include "localgit/serving.h"
#include "ostrel/common/bridge_address.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "previews/serving.h"

namespace ostrel::mcp_sidecar::server {

namespace {

// A variable set to valid text (the empty text included).
std::optional<std::string> text_variable(const char* name) {
  const char* value = std::getenv(name);
  // A value that is not UTF-8 is treated as if the variable were unset.
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> non_blank_variable(const char* name) {
  auto value = text_variable(name);
  if (!value || is_blank(*value)) return std::nullopt;
  return value;
}

}  // namespace

tools::ToolServers served_tools() {
  tools::ToolServers servers;
  localgit::serve_tools(servers);
  previews::serve_proposals(servers, bridge_endpoint);
  return servers;
}

Settings settings_from_env(std::ostream& warnings) {
  Settings settings;
  // Only the address is kept, so the stream must outlive the settings.
  settings.audit.problems = &warnings;
  // Being set is enough: an empty value turns the flag on, although bridge_endpoint would pass
  // over it as blank.
  settings.gateway_configured = text_variable("OSTREL_GATEWAY_ADDR") || text_variable("OSTREL_GATEWAY_URL");
  // Presence alone disables the log, even with the value "0" or an empty one. The signing key
  // below is still read.
  if (!std::getenv("OSTREL_MCP_AUDIT_DISABLED")) {
    if (auto path = text_variable("OSTREL_MCP_AUDIT_LOG")) {
      settings.audit.path = *path;
    } else {
      // The shared run-directory rule, resolved without creating the folder.
      if (auto run = run_dir_path()) {
        settings.audit.path = *run / "audit" / "mcp.jsonl";
        settings.audit.in_run_dir = true;
      } else {
        warnings << "ostrel-mcp-sidecar: audit log disabled for this session: " << run.error().message << "\n";
        warnings.flush();
      }
    }
  }
  // Read raw, unlike the other paths, so a file name that is not UTF-8 can still be opened.
  if (const char* key_path = std::getenv("OSTREL_MCP_AUDIT_SIGN_KEY")) {
    auto signer = audit::AuditSigner::from_file(key_path);
    if (auto* error = std::get_if<audit::SignerError>(&signer)) {
      warnings << "ostrel-mcp-sidecar: audit signing disabled for this session (" << key_path << "): " << error->text
               << "\n";
      warnings.flush();
    } else {
      settings.audit.signer = std::move(std::get<audit::AuditSigner>(signer));
    }
  }
  return settings;
}

std::optional<BridgeEndpoint> bridge_endpoint() {
  auto configured = non_blank_variable("OSTREL_MCP_HANDSHAKE_ADDR");
  if (!configured) configured = non_blank_variable("OSTREL_GATEWAY_ADDR");
  auto endpoint = resolve_bridge_endpoint(configured);
  if (!endpoint) {
    // Said where the person who set up the host looks; the agent gets the usual "not connected".
    if (endpoint.error().code == ErrorCode::kPermissionDenied)
      std::cerr << "ostrel-mcp-sidecar: " << endpoint.error().message << "\n" << std::flush;
    return std::nullopt;
  }
  return std::move(endpoint).value();
}

}  // namespace ostrel::mcp_sidecar::server
