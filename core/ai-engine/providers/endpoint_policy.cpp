/*
 * Splits URLs into parts and decides from them whether an AI endpoint may be stored or called. The
 * two checks share one rule function, which returns a reason or empty text, and differ in their
 * error code and in how they treat a blank value. Their messages show the URL through url_for_log,
 * which rebuilds a parsed URL without user-info, query or fragment.
 */
#include "providers/endpoint_policy.h"

#include <arpa/inet.h>

#include "ostrel/common/text.h"

namespace ostrel::ai_engine::providers {

bool split_url(std::string_view url, UrlParts& out) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  out = {};
  out.scheme = ascii_lower(url.substr(0, sep));
  std::string_view rest = url.substr(sep + 3);
  auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  out.path_and_query = end == std::string_view::npos ? "" : std::string(rest.substr(end));
  // The last "@" ends the user-info, so an earlier one stays part of it and can't pass for the
  // start of the host.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    out.user_info = std::string(authority.substr(0, at));
    authority = authority.substr(at + 1);
  }
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    out.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      out.port = std::string(after.substr(1));
    }
  } else {
    auto colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) out.port = std::string(authority.substr(colon + 1));
  }
  out.host = ascii_lower(out.host);
  return !out.host.empty();
}

std::string url_origin(std::string_view url) {
  UrlParts p;
  if (!split_url(url, p)) return {};
  std::string port = p.port.empty() ? (p.scheme == "https" ? "443" : p.scheme == "http" ? "80" : "") : p.port;
  return p.scheme + "://" + p.host + ":" + port;
}

bool is_loopback_host(std::string_view host) {
  std::string h(host);
  if (h == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::string endpoint_problem(std::string_view url) {
  UrlParts p;
  if (!split_url(trim_unicode_white_space(url), p)) return "it is not an absolute http or https URL";
  if (p.scheme != "https" && p.scheme != "http") return "only https, or http to this machine, is allowed";
  if (p.scheme == "http" && !is_loopback_host(p.host)) return "plain http is allowed only to a loopback host";
  if (!p.user_info.empty()) return "it must not carry user-info";
  auto q = p.path_and_query.find('?');
  if (q != std::string::npos) {
    std::string query = ascii_lower(p.path_and_query.substr(q + 1));
    // Matches a parameter named exactly "key" in any case, first or later in the query;
    // "?monkey=1" passes.
    if (query.rfind("key=", 0) == 0 || query.find("&key=") != std::string::npos)
      return "it must not carry a key in its query";
  }
  return {};
}

Result<> check_endpoint_for_settings(std::string_view endpoint) {
  // A blank setting is valid, whereas check_url_before_sending refuses it as not absolute.
  if (is_blank(endpoint)) return success();
  std::string problem = endpoint_problem(endpoint);
  if (problem.empty()) return success();
  return invalid_argument("Invalid AI endpoint " + url_for_log(endpoint) + ": " + problem + ".");
}

Result<> check_url_before_sending(std::string_view url) {
  std::string problem = endpoint_problem(url);
  if (problem.empty()) return success();
  return failed_precondition("Refusing AI endpoint " + url_for_log(url) + ": " + problem + ".");
}

std::string url_for_log(std::string_view url) {
  std::string_view u = trim_unicode_white_space(url);
  UrlParts p;
  if (!split_url(u, p)) {
    auto cut = u.find_first_of("?#@");
    return std::string(u.substr(0, cut));
  }
  std::string path = p.path_and_query.substr(0, p.path_and_query.find_first_of("?#"));
  // split_url removed the brackets of an IPv6 host, so they are put back to keep its colons apart
  // from the port's.
  bool v6 = p.host.find(':') != std::string::npos;
  return p.scheme + "://" + (v6 ? "[" + p.host + "]" : p.host) + (p.port.empty() ? "" : ":" + p.port) + path;
}

}  // namespace ostrel::ai_engine::providers
