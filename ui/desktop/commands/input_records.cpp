/*
 * Reads record arguments out of a command's JSON into typed structs and reports the first mismatch
 * as text. Each record has a table of rows whose readers write straight into a local result, and
 * read_record walks that table against an object or an array. The argument functions go through
 * record_arg, which finds the key and wraps the reader's text in the command's own error. Row
 * order matters as much as the keys, because the array form is matched by position. A failed read
 * returns only the error, never a half-filled record.
 */
#include "commands/input_records.h"

#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "commands/frame.h"

namespace ostrel::desktop::commands {
namespace {

// Carries the bare text without the command's name; record_arg adds that later.
Error reader_error(std::string text) { return Error{ErrorCode::kInvalidArgument, std::move(text)}; }

// The expected part is worded by the caller, from "a string" for one value to "struct
// UiPolicyConfig" for a whole record.
std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_json(found) + ", expected " + std::string(expected);
}

// One row of a record's table: how its value is read, and whether it may be left out.
struct Field {
  // A view, not a copy: the tables below use literals, and a key built at run time would have to
  // outlive its row.
  std::string_view key;
  // Counts for the object form only; an array must hold a value for each row, optional ones
  // included.
  bool required;
  // Reads a non-null value (or a null one of a required key) into the record; the reader's text
  // on failure.
  std::function<std::optional<std::string>(const Json&)> read;
};

// The readers return nothing on success and the error text on failure, so a true result in an if
// is the failure branch.
std::optional<std::string> read_string(const Json& v, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  out = v.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> read_bool(const Json& v, bool& out) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  out = v.get<bool>();
  return std::nullopt;
}

// Stops at the first element that is not a string, leaving the earlier ones in `out`; the callers
// drop the record then. An empty array is valid and gives an empty list.
std::optional<std::string> read_strings(const Json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  out.clear();
  for (const Json& e : v) {
    if (!e.is_string()) return invalid_type(e, "a string");
    out.push_back(e.get<std::string>());
  }
  return std::nullopt;
}

std::optional<std::string> read_i32(const Json& v, std::int32_t& out) {
  // Only JSON integers: 2.0 and 1e3 are floating point to the reader.
  if (!v.is_number_integer()) return invalid_type(v, "i32");
  // Unsigned values are read as such because a large one would wrap if read as signed:
  // 18446744073709551615 would become -1 and pass the range check. Here it exceeds 2147483647 and
  // falls through to the error below.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      out = static_cast<std::int32_t>(u);
      return std::nullopt;
    }
  } else {
    auto i = v.get<std::int64_t>();
    if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max()) {
      out = static_cast<std::int32_t>(i);
      return std::nullopt;
    }
  }
  return "invalid value: integer `" + v.dump() + "`, expected i32";
}

template <class T, class F>
std::function<std::optional<std::string>(const Json&)> optional_reader(std::optional<T>& slot, F read) {
  // Holds a reference to the slot, so the record must outlive the reader. Null empties the slot,
  // the same outcome as a key left out.
  return [&slot, read](const Json& v) -> std::optional<std::string> {
    if (v.is_null()) {
      slot.reset();
      return std::nullopt;
    }
    // Read into a separate value first, so a failed read leaves the slot as it was.
    T value{};
    if (auto e = read(v, value)) return e;
    slot = std::move(value);
    return std::nullopt;
  };
}

// The shared visit of an object, an array of values in table order, or anything else.
Result<> read_record(const Json& value, std::string_view name, const std::vector<Field>& fields) {
  if (value.is_object()) {
    // Keys in ascending byte order, as the argument object holds them.
    std::map<std::string, const Json*> keys;
    for (auto it = value.begin(); it != value.end(); ++it) keys.emplace(it.key(), &it.value());
    std::vector<bool> seen(fields.size(), false);
    // The visiting order decides which error is reported: with both "host" and "label" of the
    // wrong type, the page hears about "host".
    for (const auto& [key, v] : keys) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key != key) continue;
        // Null is handed to the reader too, so a null required key fails as an invalid type and
        // not as a missing field.
        if (auto e = fields[i].read(*v)) return reader_error(*e);
        seen[i] = true;
      }
    }
    // Runs after the values are read, so a wrong type is reported before a missing key. Missing
    // keys are named in table order: an empty object read as a credential gives "missing field
    // `label`", since id is optional.
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].required && !seen[i]) return reader_error("missing field `" + std::string(fields[i].key) + "`");
    return success();
  }
  if (value.is_array()) {
    std::size_t n = value.size();
    // Reads as many values as both sides have before the length is judged, so a wrong type wins
    // over a wrong length. For a credential, [null, "a", "b"] reads cleanly and then fails with
    // "invalid length 3, expected struct CredentialInputPayload with 7 elements".
    for (std::size_t i = 0; i < fields.size() && i < n; ++i)
      if (auto e = fields[i].read(value[i])) return reader_error(*e);
    if (n < fields.size())
      return reader_error("invalid length " + std::to_string(n) + ", expected struct " + std::string(name) + " with " +
                          std::to_string(fields.size()) + " elements");
    if (n > fields.size()) return reader_error("invalid length " + std::to_string(n) + ", expected fewer elements in array");
    return success();
  }
  return reader_error(invalid_type(value, "struct " + std::string(name)));
}

template <class T>
Result<T> record_arg(const Json& args, std::string_view key, std::string_view command,
                     Result<T> (*read)(const Json&)) {
  // Only an absent key gets this text; a key holding null goes on to the reader and fails there as
  // an invalid type.
  if (!args.is_object() || !args.contains(key))
    return Error{ErrorCode::kInvalidArgument,
                 arg_error(key, command, "command " + std::string(command) + " missing required key " + std::string(key))};
  auto r = read(args.at(std::string(key)));
  if (!r) return Error{ErrorCode::kInvalidArgument, arg_error(key, command, r.error().message)};
  return r;
}

}  // namespace

Result<UiPolicyConfig> read_policy_config(const Json& value) {
  UiPolicyConfig out;
  // The rows capture `out` by reference, so it is declared before them and returned only once
  // read_record is done.
  std::vector<Field> fields = {
      {"require_signed_commits", true, [&](const Json& v) { return read_bool(v, out.require_signed_commits); }},
      {"require_signed_tags", true, [&](const Json& v) { return read_bool(v, out.require_signed_tags); }},
      {"enforce_dco", true, [&](const Json& v) { return read_bool(v, out.enforce_dco); }},
      {"allow_unsigned_merges", true, [&](const Json& v) { return read_bool(v, out.allow_unsigned_merges); }},
      {"allowed_signers", true, [&](const Json& v) { return read_strings(v, out.allowed_signers); }},
      {"protected_branches", true, [&](const Json& v) { return read_strings(v, out.protected_branches); }},
  };
  if (auto r = read_record(value, "UiPolicyConfig", fields); !r) return r.error();
  return out;
}

// With no required row, an empty object gives a record with nothing set, while an empty array
// fails because its length is 0 and not 5.
Result<UiCommitValidationInput> read_commit_validation_input(const Json& value) {
  UiCommitValidationInput out;
  std::vector<Field> fields = {
      {"branch", false, optional_reader(out.branch, read_string)},
      {"message", false, optional_reader(out.message, read_string)},
      {"is_signed", false, optional_reader(out.is_signed, read_bool)},
      {"signer", false, optional_reader(out.signer, read_string)},
      {"has_signoff", false, optional_reader(out.has_signoff, read_bool)},
  };
  if (auto r = read_record(value, "UiCommitValidationInput", fields); !r) return r.error();
  return out;
}

Result<CredentialInputPayload> read_credential_input(const Json& value) {
  CredentialInputPayload out;
  // The rows follow the order of the struct's members, and the array form depends on it: moving a
  // row changes which value lands where.
  std::vector<Field> fields = {
      {"id", false, optional_reader(out.id, read_string)},
      {"label", true, [&](const Json& v) { return read_string(v, out.label); }},
      {"username", true, [&](const Json& v) { return read_string(v, out.username); }},
      {"kind", true, [&](const Json& v) { return read_i32(v, out.kind); }},
      {"secret", true, [&](const Json& v) { return read_string(v, out.secret); }},
      {"service", false, optional_reader(out.service, read_string)},
      {"host", false, optional_reader(out.host, read_string)},
  };
  if (auto r = read_record(value, "CredentialInputPayload", fields); !r) return r.error();
  return out;
}

Result<UiPolicyConfig> policy_config_arg(const Json& args, std::string_view key, std::string_view command) {
  return record_arg(args, key, command, &read_policy_config);
}
Result<UiCommitValidationInput> commit_validation_input_arg(const Json& args, std::string_view key,
                                                            std::string_view command) {
  return record_arg(args, key, command, &read_commit_validation_input);
}
Result<CredentialInputPayload> credential_input_arg(const Json& args, std::string_view key, std::string_view command) {
  return record_arg(args, key, command, &read_credential_input);
}

}  // namespace ostrel::desktop::commands
