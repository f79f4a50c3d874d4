// The field reads of the application's record readers and the texts they refuse with ("missing
// field `remote`", "invalid type: integer `5`, expected a string for key `remote`"): the words a
// person sees when a settings or status file is broken. Each read gives none when the value fits
// (and stores it), else the text. For plain and ordered JSON values alike.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/json_reader.h"

namespace ostrel::record_fields {

inline std::string missing(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

template <class J>
std::string wrong_type(const J& found, std::string_view expected, std::string_view key) {
  return "invalid type: " + json::describe_found(found) + ", expected " + std::string(expected) + " for key `" +
         std::string(key) + "`";
}

// "invalid type: sequence, expected struct <what>" unless `v` is an object.
template <class J>
std::optional<std::string> require_object(const J& v, std::string_view what) {
  if (!v.is_object()) return "invalid type: " + json::describe_found(v) + ", expected struct " + std::string(what);
  return std::nullopt;
}

// The member `key` of an object, or none when it has no such key (a null member is a member).
template <class J>
const J* member(const J& object, std::string_view key) {
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

template <class J>
std::optional<std::string> get_text(const J& v, std::string_view key, std::string& out) {
  if (!v.is_string()) return wrong_type(v, "a string", key);
  out = v.template get<std::string>();
  return std::nullopt;
}

template <class J>
std::optional<std::string> get_bool(const J& v, std::string_view key, bool& out) {
  if (!v.is_boolean()) return wrong_type(v, "a boolean", key);
  out = v.template get<bool>();
  return std::nullopt;
}

template <class J>
std::optional<std::string> get_texts(const J& v, std::string_view key, std::vector<std::string>& out) {
  if (!v.is_array()) return wrong_type(v, "a sequence", key);
  out.clear();
  for (const J& e : v) {
    if (!e.is_string()) return wrong_type(e, "a string", key);
    out.push_back(e.template get<std::string>());
  }
  return std::nullopt;
}

// A non-negative integer that fits T (uint32_t or uint64_t, named "u32" or "u64").
template <class T, class J>
std::optional<std::string> get_unsigned(const J& v, std::string_view key, T& out) {
  std::string_view width = sizeof(T) == 8 ? "u64" : "u32";
  if (!v.is_number_integer()) return wrong_type(v, width, key);
  if (!v.is_number_unsigned() || v.template get<std::uint64_t>() > std::numeric_limits<T>::max())
    return "invalid value: integer `" + v.dump() + "`, expected " + std::string(width) + " for key `" +
           std::string(key) + "`";
  out = static_cast<T>(v.template get<std::uint64_t>());
  return std::nullopt;
}

}  // namespace ostrel::record_fields
