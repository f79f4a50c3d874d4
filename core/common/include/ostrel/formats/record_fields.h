// The field reads of the application's record readers and the texts they refuse with ("missing
// field `remote`", "invalid type: integer `5`, expected a string for key `remote`"): the words a
// person sees when a settings or status file is broken. Each read gives none when the value fits
// (and stores it), else the text. For plain and ordered JSON values alike. The command arguments
// and the records read the same values with the same words, the key left out.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ostrel/common/json_reader.h"

namespace ostrel::formats::record_fields {

inline std::string missing(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

// ---- one value, the problem named without its key ---------------------------------------------

// "invalid type: integer `5`, expected a string".
template <class J>
std::string invalid_type(const J& found, std::string_view expected) {
  return "invalid type: " + json::describe_found(found) + ", expected " + std::string(expected);
}

// The reader's name of an integer type: "i32", "u64", "u16".
template <class T>
std::string integer_name() {
  return (std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
}

// Each read gives none when `v` fits (and stores it), else the problem.
template <class J>
std::optional<std::string> read_value(const J& v, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  out = v.template get<std::string>();
  return std::nullopt;
}

template <class J>
std::optional<std::string> read_value(const J& v, bool& out) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  out = v.template get<bool>();
  return std::nullopt;
}

// A JSON integer that fits T: 2.0 and 1e3 are floating point to the reader.
template <class J, class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) std::optional<std::string> read_value(const J& v, T& out) {
  if (!v.is_number_integer()) return invalid_type(v, integer_name<T>());
  if (v.is_number_unsigned()) {
    auto u = v.template get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      out = static_cast<T>(u);
      return std::nullopt;
    }
  } else {
    auto i = v.template get<std::int64_t>();
    bool fits = std::is_signed_v<T> ? i >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                                          i <= static_cast<std::int64_t>(std::numeric_limits<T>::max())
                                    : i >= 0 && static_cast<std::uint64_t>(i) <= std::numeric_limits<T>::max();
    if (fits) {
      out = static_cast<T>(i);
      return std::nullopt;
    }
  }
  return "invalid value: integer `" + v.dump() + "`, expected " + integer_name<T>();
}

// Any JSON number, carried as a 32-bit float.
template <class J>
std::optional<std::string> read_value(const J& v, float& out) {
  if (!v.is_number()) return invalid_type(v, "f32");
  out = static_cast<float>(v.template get<double>());
  return std::nullopt;
}

template <class J>
std::optional<std::string> read_value(const J& v, std::vector<std::string>& out) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  out.clear();
  for (const J& e : v) {
    std::string text;
    if (auto problem = read_value(e, text)) return problem;
    out.push_back(std::move(text));
  }
  return std::nullopt;
}

// ---- one member, the problem named with its key ----------------------------------------------

inline std::string for_key(std::string problem, std::string_view key) {
  return std::move(problem) + " for key `" + std::string(key) + "`";
}

template <class J>
std::string wrong_type(const J& found, std::string_view expected, std::string_view key) {
  return for_key(invalid_type(found, expected), key);
}

// "invalid type: sequence, expected struct <what>" unless `v` is an object.
template <class J>
std::optional<std::string> require_object(const J& v, std::string_view what) {
  if (!v.is_object()) return invalid_type(v, "struct " + std::string(what));
  return std::nullopt;
}

// The member `key` of an object, or none when it has no such key (a null member is a member).
template <class J>
const J* member(const J& object, std::string_view key) {
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

// read_value with the key named in the problem.
template <class J, class T>
std::optional<std::string> get_member(const J& v, std::string_view key, T& out) {
  if (auto problem = read_value(v, out)) return for_key(std::move(*problem), key);
  return std::nullopt;
}

template <class J>
std::optional<std::string> get_text(const J& v, std::string_view key, std::string& out) {
  return get_member(v, key, out);
}

template <class J>
std::optional<std::string> get_texts(const J& v, std::string_view key, std::vector<std::string>& out) {
  return get_member(v, key, out);
}

// A non-negative integer that fits T (uint32_t or uint64_t, named "u32" or "u64").
template <class T, class J>
std::optional<std::string> get_unsigned(const J& v, std::string_view key, T& out) {
  static_assert(std::is_unsigned_v<T>);
  return get_member(v, key, out);
}

}  // namespace ostrel::formats::record_fields
