// A record's fields are declared once, beside its struct (a static `fields()`, or a Fields
// specialization for a struct of another library); its JSON writer and, where it is read, its
// reader both walk that one list: the keys, their order and the JSON types follow from it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/bridge.h"
#include "ostrel/common/error.h"
#include "ostrel/formats/record_fields.h"

namespace ostrel::desktop::commands {

// How an absent optional is written: as null, or its key left out.
enum class WhenAbsent { Null, Omit };

template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
  WhenAbsent absent = WhenAbsent::Null;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
  return {key, member, WhenAbsent::Null};
}
// An optional whose key is left out when it is absent.
template <class R, class M>
constexpr Field<R, M> omitted_when_absent(std::string_view key, M R::*member) {
  return {key, member, WhenAbsent::Omit};
}

// The fields of a struct that cannot declare its own.
template <class R>
struct Fields;

template <class R>
concept OwnFields = requires {
  R::fields();
};
template <class R>
concept Record = OwnFields<R> || requires {
  Fields<R>::fields();
};

template <Record R>
constexpr auto fields_of() {
  if constexpr (OwnFields<R>) return R::fields();
  else return Fields<R>::fields();
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// ---- writer ------------------------------------------------------------------------------------

// A 32-bit value as the shortest decimal that reads back as the same value (0.7, not
// 0.699999988079071); null when it is not finite.
Json float32_json(float value);

template <class T>
Json to_json_value(const T& value);

template <Record R>
Json to_json(const R& record) {
  Json out = Json::object();
  std::apply(
      [&](const auto&... f) {
        auto put = [&](const auto& one) {
          const auto& value = record.*(one.member);
          if constexpr (IsOptional<std::decay_t<decltype(value)>>::value)
            if (!value && one.absent == WhenAbsent::Omit) return;
          out[std::string(one.key)] = to_json_value(value);
        };
        (put(f), ...);
      },
      fields_of<R>());
  return out;
}

template <class T>
Json to_json_value(const T& value) {
  if constexpr (Record<T>) return to_json(value);
  else if constexpr (IsOptional<T>::value) return value ? to_json_value(*value) : Json(nullptr);
  else if constexpr (IsVector<T>::value) {
    Json out = Json::array();
    for (const auto& e : value) out.push_back(to_json_value(e));
    return out;
  } else if constexpr (std::is_same_v<T, float>) return float32_json(value);
  else return Json(value);
}

// A list of records as a JSON array, in list order.
template <class R>
Json to_json_array(const std::vector<R>& records) {
  return to_json_value(records);
}

// The compact text of a value: no blanks between tokens; bytes that are not UTF-8 are replaced.
std::string compact_text(const Json& value);
// The indented form of settings files: two spaces per level, ": " between key and value, no
// final line break.
std::string indented_text(const Json& value);
template <Record R>
std::string indented_text(const R& record) {
  return indented_text(to_json(record));
}

// ---- reader ------------------------------------------------------------------------------------

// How a record is read. Optional fields may be left out or null; every other field must be there.
struct ReadRules {
  // The struct's name in "invalid type: ..., expected struct <name>".
  std::string_view name;
  // Problems name their key (" for key `remote`"): the words of the settings files.
  bool key_in_problem = false;
  // The command arguments' form: an object's keys are visited in byte order (the order the
  // argument object holds them), and an array of the values in field order is read too.
  bool argument_form = false;
};

namespace record_detail {

inline Error problem(std::string text) { return Error{ErrorCode::kInvalidArgument, std::move(text)}; }

template <class T>
std::optional<std::string> read_field_value(const Json& v, T& out) {
  if constexpr (IsOptional<T>::value) {
    if (v.is_null()) {
      out.reset();
      return std::nullopt;
    }
    typename T::value_type value{};
    if (auto e = formats::record_fields::read_value(v, value)) return e;
    out = std::move(value);
    return std::nullopt;
  } else {
    return formats::record_fields::read_value(v, out);
  }
}

}  // namespace record_detail

template <Record R>
Result<R> read_record(const Json& value, const ReadRules& rules) {
  using record_detail::problem;
  R out{};
  constexpr auto fields = fields_of<R>();
  constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
  // Reads field `i` from `v`; the problem on failure.
  auto read_at = [&](std::size_t i, const Json& v) -> std::optional<std::string> {
    std::optional<std::string> e;
    std::size_t at = 0;
    std::apply(
        [&](const auto&... f) {
          ((at++ == i ? (void)(e = record_detail::read_field_value(v, out.*(f.member))) : (void)0), ...);
        },
        fields);
    if (e && rules.key_in_problem) {
      std::string_view key;
      at = 0;
      std::apply([&](const auto&... f) { ((at++ == i ? (void)(key = f.key) : (void)0), ...); }, fields);
      e = formats::record_fields::for_key(std::move(*e), key);
    }
    return e;
  };
  std::string_view keys[count];
  bool required[count];
  {
    std::size_t at = 0;
    std::apply(
        [&](const auto&... f) {
          ((keys[at] = f.key, required[at] = !IsOptional<std::decay_t<decltype(out.*(f.member))>>::value, ++at), ...);
        },
        fields);
  }
  if (value.is_object()) {
    if (!rules.argument_form) {
      for (std::size_t i = 0; i < count; ++i) {
        const Json* v = formats::record_fields::member(value, keys[i]);
        if (!v) {
          if (required[i]) return problem(formats::record_fields::missing(keys[i]));
          continue;
        }
        if (auto e = read_at(i, *v)) return problem(std::move(*e));
      }
      return out;
    }
    std::map<std::string, const Json*> by_name;
    for (auto it = value.begin(); it != value.end(); ++it) by_name.emplace(it.key(), &it.value());
    bool seen[count] = {};
    for (const auto& [key, v] : by_name)
      for (std::size_t i = 0; i < count; ++i) {
        if (keys[i] != key) continue;
        if (auto e = read_at(i, *v)) return problem(std::move(*e));
        seen[i] = true;
      }
    for (std::size_t i = 0; i < count; ++i)
      if (required[i] && !seen[i]) return problem(formats::record_fields::missing(keys[i]));
    return out;
  }
  if (rules.argument_form && value.is_array()) {
    std::size_t n = value.size();
    for (std::size_t i = 0; i < count && i < n; ++i)
      if (auto e = read_at(i, value[i])) return problem(std::move(*e));
    if (n < count)
      return problem("invalid length " + std::to_string(n) + ", expected struct " + std::string(rules.name) + " with " +
                     std::to_string(count) + " elements");
    if (n > count) return problem("invalid length " + std::to_string(n) + ", expected fewer elements in array");
    return out;
  }
  return problem(formats::record_fields::invalid_type(value, "struct " + std::string(rules.name)));
}

}  // namespace ostrel::desktop::commands
