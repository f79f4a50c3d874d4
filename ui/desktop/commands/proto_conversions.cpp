/*
 * Decodes OperationProgress and its nested error straight from protobuf wire bytes, and computes
 * encoded lengths without encoding. Control goes from merge_operation_progress to one field at a
 * time, then down into merge_error_payload and merge_error_detail. The low-level readers take the
 * input by reference and move its front past what they consume, so each one starts where the last
 * stopped. They return nothing on success; on failure each message level adds its own name and
 * field as the error passes up.
 */
#include "commands/proto_conversions.h"

#include "ostrel/base/utf8.h"
#include "ostrel/proto/enums.h"

namespace ostrel::desktop::commands {
namespace {

using wire::DecodeError;

// The low three bits of a field's key. The values also index the names in wire_type_name, so the
// two lists must stay in step.
enum : std::uint32_t {
  kVarint = 0,
  kSixtyFourBit = 1,
  kLengthDelimited = 2,
  kStartGroup = 3,
  kEndGroup = 4,
  kThirtyTwoBit = 5
};

// Seven bits fit in a byte, and zero still takes one. For 300: 300 >> 7 is 2, which is below 0x80,
// so the length is 2.
std::size_t varint_length(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// Key, length prefix and bytes of a text field; nothing for an empty text.
std::size_t text_field_length(const std::string& s) { return s.empty() ? 0 : 1 + varint_length(s.size()) + s.size(); }

// Key and varint of a number field; nothing for zero. Negative numbers are sign-extended.
std::size_t int_field_length(std::int32_t v) {
  // Widening through int64 first copies the sign into the upper bits, so -1 takes a ten-byte
  // varint and 11 bytes with its key. The single key byte holds for field numbers up to 15.
  return v == 0 ? 0 : 1 + varint_length(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
}

DecodeError fail(std::string text) { return DecodeError{std::move(text), {}}; }

// The index is not checked here: it must be 0 to 5, which read_key ensures for wire types read
// from input.
const char* wire_type_name(std::uint32_t wt) {
  static const char* const names[] = {"Varint",     "SixtyFourBit", "LengthDelimited",
                                      "StartGroup", "EndGroup",     "ThirtyTwoBit"};
  return names[wt];
}

// Low seven bits come first, and a set top bit means more follow. The bytes AC 02 give 0x2C = 44,
// then 2 << 7 = 256, together 300.
std::optional<DecodeError> read_varint(std::string_view& in, std::uint64_t& out) {
  out = 0;
  for (int i = 0; i < 10; ++i) {
    if (in.empty()) return fail("invalid varint");
    auto b = static_cast<std::uint8_t>(in.front());
    in.remove_prefix(1);
    // Nine bytes already fill 63 bits, so the tenth has room for one bit only; a larger value
    // would overflow 64 bits or ask for an eleventh byte.
    if (i == 9 && b > 1) return fail("invalid varint");
    out |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return std::nullopt;
  }
  return fail("invalid varint");
}

// Splits a key into field number and wire type. The key 0x2A is 42: 42 & 7 = 2, length-delimited,
// and 42 >> 3 = 5, the field number.
std::optional<DecodeError> read_key(std::string_view& in, std::uint32_t& field, std::uint32_t& wt) {
  std::uint64_t key;
  if (auto e = read_varint(in, key)) return e;
  if (key > 0xFFFFFFFFull) return fail("invalid key value: " + std::to_string(key));
  wt = static_cast<std::uint32_t>(key & 7);
  if (wt > 5) return fail("invalid wire type value: " + std::to_string(wt));
  field = static_cast<std::uint32_t>(key >> 3);
  if (field == 0) return fail("invalid tag value: 0");
  return std::nullopt;
}

// The result is a view into the input, not a copy, so it is valid only as long as the input's
// buffer.
std::optional<DecodeError> read_length_delimited(std::string_view& in, std::string_view& out) {
  std::uint64_t len;
  if (auto e = read_varint(in, len)) return e;
  // The length is compared before it is used, because remove_prefix past the end of a view is
  // undefined.
  if (len > in.size()) return fail("buffer underflow");
  out = in.substr(0, len);
  in.remove_prefix(len);
  return std::nullopt;
}

// Steps over a field this code does not know, so messages with additional fields still decode.
// Only groups nest here, so only they use up depth.
std::optional<DecodeError> skip_field(std::uint32_t field, std::uint32_t wt, std::string_view& in, int depth) {
  if (depth <= 0) return fail("recursion limit reached");
  switch (wt) {
    case kVarint: {
      std::uint64_t v;
      return read_varint(in, v);
    }
    case kSixtyFourBit:
    case kThirtyTwoBit: {
      std::size_t n = wt == kSixtyFourBit ? 8 : 4;
      if (in.size() < n) return fail("buffer underflow");
      in.remove_prefix(n);
      return std::nullopt;
    }
    case kLengthDelimited: {
      std::string_view skipped;
      return read_length_delimited(in, skipped);
    }
    // A group carries no length, so its fields are skipped one by one until an end key with the
    // same field number. Input that runs out first fails in read_key.
    case kStartGroup:
      for (;;) {
        std::uint32_t inner, inner_wt;
        if (auto e = read_key(in, inner, inner_wt)) return e;
        if (inner_wt == kEndGroup) {
          if (inner != field) return fail("unexpected end group tag");
          return std::nullopt;
        }
        if (auto e = skip_field(inner, inner_wt, in, depth - 1)) return e;
      }
    default: return fail("unexpected end group tag");
  }
}

std::optional<DecodeError> expect(std::uint32_t found, std::uint32_t wanted) {
  if (found == wanted) return std::nullopt;
  return fail(std::string("invalid wire type: ") + wire_type_name(found) + " (expected " + wire_type_name(wanted) +
              ")");
}

std::optional<DecodeError> read_text(std::string_view& in, std::string& out) {
  std::string_view bytes;
  if (auto e = read_length_delimited(in, bytes)) return e;
  out.assign(bytes);
  return std::nullopt;
}

std::optional<DecodeError> check_utf8(const std::string& text) {
  if (is_valid_utf8(text)) return std::nullopt;
  return fail("invalid string value: data is not UTF-8 encoded");
}

// A text field: its wire type, length and bytes, which must be UTF-8; the last value read wins.
std::optional<DecodeError> merge_text(std::string_view& in, std::uint32_t wt, std::string& target) {
  if (auto e = expect(wt, kLengthDelimited)) return e;
  if (auto e = read_text(in, target)) return e;
  return check_utf8(target);
}

std::optional<DecodeError> merge_error_detail(std::string_view in, int depth, v1::ErrorDetail& detail) {
  while (!in.empty()) {
    std::uint32_t field, wt;
    if (auto e = read_key(in, field, wt)) return e;
    std::optional<DecodeError> e;
    // Stays null for an unknown field, whose failure therefore adds no step to the error's path.
    const char* name = nullptr;
    if (field == 1 || field == 2) {
      name = field == 1 ? "key" : "value";
      e = merge_text(in, wt, field == 1 ? *detail.mutable_key() : *detail.mutable_value());
    } else {
      e = skip_field(field, wt, in, depth);
    }
    if (e) {
      if (name) e->push("ErrorDetail", name);
      return e;
    }
  }
  return std::nullopt;
}

std::optional<DecodeError> merge_error_payload(std::string_view in, int depth, v1::ErrorPayload& error) {
  while (!in.empty()) {
    std::uint32_t field, wt;
    if (auto e = read_key(in, field, wt)) return e;
    std::optional<DecodeError> e;
    const char* name = nullptr;
    switch (field) {
      case 1:
      case 2: {
        name = field == 1 ? "code" : "reason";
        e = merge_text(in, wt, field == 1 ? *error.mutable_code() : *error.mutable_reason());
        break;
      }
      case 3: {
        name = "severity";
        std::uint64_t v = 0;
        e = expect(wt, kVarint);
        if (!e) e = read_varint(in, v);
        // The cast keeps the low 32 bits, which turns a sign-extended negative back into itself.
        // Numbers outside the enumeration are stored as they are, not refused.
        if (!e) error.set_severity(static_cast<v1::Severity>(static_cast<std::int32_t>(v)));
        break;
      }
      case 4: {
        name = "details";
        std::string_view bytes;
        e = expect(wt, kLengthDelimited);
        // The depth is checked before the nested message is opened; callees rely on this and do
        // not check it on entry.
        if (!e && depth <= 0) e = fail("recursion limit reached");
        if (!e) e = read_length_delimited(in, bytes);
        // Each occurrence of the field appends another detail, whereas a repeated code or reason
        // replaces the earlier text.
        if (!e) e = merge_error_detail(bytes, depth - 1, *error.add_details());
        break;
      }
      default: e = skip_field(field, wt, in, depth);
    }
    if (e) {
      if (name) e->push("ErrorPayload", name);
      return e;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<v1::TagKind> tag_kind_from_number(std::int32_t value) { return proto::enum_from_int<v1::TagKind>(value); }

std::optional<v1::BranchRelationKind> branch_relation_from_number(std::int32_t value) {
  return proto::enum_from_int<v1::BranchRelationKind>(value);
}

std::optional<v1::RebaseOperationKind> rebase_operation_from_number(std::int32_t value) {
  return proto::enum_from_int<v1::RebaseOperationKind>(value);
}

// TagKind serves purely as the range check, so changing its values would change which numbers are
// accepted for the other enumerations too.
std::optional<std::int32_t> four_valued_from_number(std::int32_t value) {
  if (auto k = tag_kind_from_number(value)) return static_cast<std::int32_t>(*k);
  return std::nullopt;
}

std::size_t encoded_length(const v1::ProposedAction& a) {
  std::size_t n = 0;
  for (const std::string* s : {&a.name(), &a.run(), &a.description(), &a.category(), &a.severity(), &a.primary_label()})
    n += text_field_length(*s);
  // One key byte and one value byte; false is the default and takes no space.
  if (a.guide_only()) n += 2;
  return n;
}

std::size_t encoded_length(const v1::SuggestedChange& c) {
  std::size_t n = 0;
  if (c.has_anchor()) {
    const auto& anchor = c.anchor();
    std::size_t inner = text_field_length(anchor.path()) + int_field_length(anchor.line()) +
                        int_field_length(static_cast<std::int32_t>(anchor.side())) + text_field_length(anchor.sha());
    n += 1 + varint_length(inner) + inner;
  }
  return n + text_field_length(c.new_text()) + text_field_length(c.old_text());
}

std::optional<DecodeError> merge_operation_progress_field(std::uint32_t field, std::uint32_t wt, std::string_view& in,
                                                          int depth, v1::OperationProgress& progress) {
  std::optional<DecodeError> e;
  const char* name = nullptr;
  switch (field) {
    case 1:
    case 2:
    case 4: {
      name = field == 1 ? "done" : field == 2 ? "seq" : "percent";
      std::uint64_t v = 0;
      e = expect(wt, kVarint);
      if (!e) e = read_varint(in, v);
      // Leaves the switch, not the function, so the failure still gets its field name below and
      // the progress keeps its old value.
      if (e) break;
      if (field == 1) progress.set_done(v != 0);
      else if (field == 2) progress.set_seq(v);
      else progress.set_percent(static_cast<std::uint32_t>(v));
      break;
    }
    case 3:
      name = "phase";
      e = merge_text(in, wt, *progress.mutable_phase());
      break;
    case 5: {
      name = "error";
      std::string_view bytes;
      e = expect(wt, kLengthDelimited);
      if (!e && depth <= 0) e = fail("recursion limit reached");
      if (!e) e = read_length_delimited(in, bytes);
      // Merges into an error already there, so a second error field adds its details to the first.
      // An empty payload still marks the error as present, which progress_failure then reports as
      // a failure.
      if (!e) e = merge_error_payload(bytes, depth - 1, *progress.mutable_error());
      break;
    }
    default: e = skip_field(field, wt, in, depth);
  }
  if (e && name) e->push("OperationProgress", name);
  return e;
}

// Stops at the first failure and leaves the fields merged so far in place, so a caller must not
// take `progress` as complete unless nothing is returned.
std::optional<DecodeError> merge_operation_progress(std::string_view in, int depth, v1::OperationProgress& progress) {
  while (!in.empty()) {
    std::uint32_t field, wt;
    if (auto e = read_key(in, field, wt)) return e;
    if (auto e = merge_operation_progress_field(field, wt, in, depth, progress)) return e;
  }
  return std::nullopt;
}

}  // namespace ostrel::desktop::commands
