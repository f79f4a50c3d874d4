/*
 * Checks received protobuf bytes against the schema before protobuf parses them, so that an error
 * can name the message and field it arose in, and drops negative-zero floats from what is sent.
 * Receiving goes from deserialize through decode to check, where a Reader walks the buffer;
 * accepted bytes are then parsed, after a Canonical rewrite if protobuf refuses them as they came,
 * and request values are checked last. Sending goes through encode or serialize, which alter a
 * copy and leave the caller's message as it was. Some receive failures are also kept per thread
 * for later pickup.
 */
#include "ostrel/proto/wire.h"
#include "ostrel/proto/request_values.h"

#include "ostrel/base/utf8.h"

#include <google/protobuf/reflection.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace ostrel::wire {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

enum WireType : int {
  kVarint = 0,
  kSixtyFourBit = 1,
  kLengthDelimited = 2,
  kStartGroup = 3,
  kEndGroup = 4,
  kThirtyTwoBit = 5
};

// Indexes without a bounds test, so wt must be 0 to 5; key_of has refused 6 and 7 in received
// keys.
const char* wire_type_name(int wt) {
  static const char* const names[] = {"Varint",     "SixtyFourBit", "LengthDelimited",
                                      "StartGroup", "EndGroup",     "ThirtyTwoBit"};
  return names[wt];
}

int expected_wire_type(const FieldDescriptor& f) {
  switch (f.type()) {
    case FieldDescriptor::TYPE_STRING:
    case FieldDescriptor::TYPE_BYTES:
    case FieldDescriptor::TYPE_MESSAGE: return kLengthDelimited;
    case FieldDescriptor::TYPE_GROUP: return kStartGroup;
    case FieldDescriptor::TYPE_FLOAT:
    case FieldDescriptor::TYPE_FIXED32:
    case FieldDescriptor::TYPE_SFIXED32: return kThirtyTwoBit;
    case FieldDescriptor::TYPE_DOUBLE:
    case FieldDescriptor::TYPE_FIXED64:
    case FieldDescriptor::TYPE_SFIXED64: return kSixtyFourBit;
    default: return kVarint;
  }
}

// A reader over the whole received buffer. Nested messages are bounded by a limit position but
// their records are read against the end of the whole buffer, so a record that runs past its
// message's end is found after the fact ("delimited length exceeded"), exactly as the protocol says.
class Reader {
 public:
  explicit Reader(std::string_view bytes)
      : p_(reinterpret_cast<const uint8_t*>(bytes.data())), end_(p_ + bytes.size()) {}

  // Reads records until p_ reaches or passes `limit`; a caller with a nested limit must compare
  // the two afterwards. `budget` is the number of nesting levels still allowed.
  std::optional<DecodeError> message(const Descriptor& type, const uint8_t* limit, int budget) {
    while (p_ < limit) {
      uint64_t key;
      if (auto e = key_of(key)) return e;
      // The low three bits are the wire type and the rest the field number: key 26 is wire type 2
      // of field 3.
      int wt = static_cast<int>(key & 7);
      uint32_t number = static_cast<uint32_t>(key >> 3);
      const FieldDescriptor* field = type.FindFieldByNumber(static_cast<int>(number));
      if (!field) {
        // An unknown field must still be well formed; the flag tells decode to discard such fields
        // after parsing.
        unknown_ = true;
        if (auto e = skip(wt, number, budget)) return e;
        continue;
      }
      if (auto e = known_field(*field, wt, budget)) {
        const auto* oneof = field->containing_oneof();
        // Each message level that the error passes on its way out adds its own entry, under the
        // oneof's name when the field is a member of one.
        e->push(type.name(), oneof ? oneof->name() : field->name());
        return e;
      }
    }
    return std::nullopt;
  }

  bool saw_unknown() const { return unknown_; }
  const uint8_t* end() const { return end_; }

 private:
  static DecodeError err(std::string text) { return DecodeError{std::move(text), {}}; }

  // Seven bits per byte, lowest group first: the bytes AC 02 give 44 + (2 << 7) = 300.
  std::optional<DecodeError> varint(uint64_t& out) {
    out = 0;
    for (int i = 0; i < 10; ++i) {
      if (p_ >= end_) return err("invalid varint");
      uint8_t b = *p_++;
      // The tenth byte is shifted by 63, so just one bit of it fits into 64.
      if (i == 9 && b > 1) return err("invalid varint");
      out |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) return std::nullopt;
    }
    return err("invalid varint");
  }

  std::optional<DecodeError> key_of(uint64_t& key) {
    if (auto e = varint(key)) return e;
    // A key of at most 32 bits leaves 29 for the field number, so the callers' narrowing casts
    // lose nothing.
    if (key > 0xFFFFFFFFull) return err("invalid key value: " + std::to_string(key));
    int wt = static_cast<int>(key & 7);
    if (wt > 5) return err("invalid wire type value: " + std::to_string(wt));
    if ((key >> 3) == 0) return err("invalid tag value: 0");
    return std::nullopt;
  }

  std::optional<DecodeError> length(uint64_t& len) {
    if (auto e = varint(len)) return e;
    // Compares with the bytes left instead of adding to p_ first, so a huge length cannot carry
    // the pointer out of the buffer.
    if (len > static_cast<uint64_t>(end_ - p_)) return err("buffer underflow");
    return std::nullopt;
  }

  // Steps over a value that has no field in the schema. The budget is tested for scalars too, so
  // with none left even a varint is refused.
  std::optional<DecodeError> skip(int wt, uint32_t number, int budget) {
    if (budget <= 0) return err("recursion limit reached");
    uint64_t len = 0;
    switch (wt) {
      case kVarint: {
        uint64_t v;
        if (auto e = varint(v)) return e;
        break;
      }
      case kSixtyFourBit: len = 8; break;
      case kThirtyTwoBit: len = 4; break;
      case kLengthDelimited:
        // Uses varint rather than length, because the bounds test after the switch covers this
        // case together with the fixed sizes.
        if (auto e = varint(len)) return e;
        break;
      case kStartGroup:
        for (;;) {
          uint64_t key;
          if (auto e = key_of(key)) return e;
          int inner_wt = static_cast<int>(key & 7);
          uint32_t inner = static_cast<uint32_t>(key >> 3);
          // The end tag must carry the number of the group it closes. Nested groups are consumed
          // by the recursion below, so an end tag seen here is this group's own; the break leaves
          // the inner loop.
          if (inner_wt == kEndGroup) {
            if (inner != number) return err("unexpected end group tag");
            break;
          }
          if (auto e = skip(inner_wt, inner, budget - 1)) return e;
        }
        break;
      case kEndGroup: return err("unexpected end group tag");
    }
    if (len > static_cast<uint64_t>(end_ - p_)) return err("buffer underflow");
    p_ += len;
    return std::nullopt;
  }

  std::optional<DecodeError> wrong_wire_type(int found, int expected) {
    return err(std::string("invalid wire type: ") + wire_type_name(found) + " (expected " + wire_type_name(expected) +
               ")");
  }

  std::optional<DecodeError> known_field(const FieldDescriptor& f, int wt, int budget) {
    int expected = expected_wire_type(f);
    // Tested before the wire type comparison, since a repeated number may arrive packed or one per
    // record: a repeated int32 is taken here with wire type 2 and below with wire type 0.
    if (f.is_packable() && f.is_repeated() && wt == kLengthDelimited) return packed(f);
    if (wt != expected) return wrong_wire_type(wt, expected);
    switch (expected) {
      case kVarint: {
        uint64_t v;
        return varint(v);
      }
      case kThirtyTwoBit:
      case kSixtyFourBit: {
        std::size_t n = expected == kThirtyTwoBit ? 4 : 8;
        if (static_cast<std::size_t>(end_ - p_) < n) return err("buffer underflow");
        p_ += n;
        return std::nullopt;
      }
      case kLengthDelimited: break;
      default: return wrong_wire_type(wt, expected);
    }
    if (f.type() == FieldDescriptor::TYPE_MESSAGE) {
      // Comes before the length is read, so a message nested too deeply reports the limit even if
      // its length is bad as well.
      if (budget <= 0) return err("recursion limit reached");
      uint64_t len;
      if (auto e = length(len)) return e;
      const uint8_t* limit = p_ + len;
      if (auto e = message(*f.message_type(), limit, budget - 1)) return e;
      // Say the length is 3 but the content is a fixed32 record of one key byte and four value
      // bytes: with enough buffer left the record reads fine, and p_ stands two bytes past the
      // limit.
      if (p_ != limit) return err("delimited length exceeded");
      return std::nullopt;
    }
    uint64_t len;
    if (auto e = length(len)) return e;
    std::string_view value(reinterpret_cast<const char*>(p_), len);
    p_ += len;
    // Bytes fields may hold anything; only string fields are held to UTF-8.
    if (f.type() == FieldDescriptor::TYPE_STRING && !is_valid_utf8(value))
      return err("invalid string value: data is not UTF-8 encoded");
    return std::nullopt;
  }

  std::optional<DecodeError> packed(const FieldDescriptor& f) {
    uint64_t len;
    if (auto e = length(len)) return e;
    const uint8_t* limit = p_ + len;
    int expected = expected_wire_type(f);
    // Elements are read against the end of the buffer, so the last may cross the limit: six bytes
    // of fixed32 take two elements and stop at eight, which the test below refuses. A length of
    // zero is a valid empty list.
    while (p_ < limit) {
      if (expected == kVarint) {
        uint64_t v;
        if (auto e = varint(v)) return e;
      } else {
        std::size_t n = expected == kThirtyTwoBit ? 4 : 8;
        if (static_cast<std::size_t>(end_ - p_) < n) return err("buffer underflow");
        p_ += n;
      }
    }
    if (p_ != limit) return err("delimited length exceeded");
    return std::nullopt;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  bool unknown_ = false;
};

}  // namespace

// Whether a message type can hold a float anywhere below it; cached because it is asked per message sent.
bool may_hold_float(const Descriptor& type) {
  static std::mutex mu;
  static std::unordered_map<const Descriptor*, bool> cache;
  {
    // Held just for the lookup: the recursion below locks the same mutex, which would deadlock if
    // it were still held.
    std::lock_guard lock(mu);
    if (auto it = cache.find(&type); it != cache.end()) return it->second;
    cache[&type] = false;  // breaks cycles while this type is being examined
  }
  bool result = false;
  for (int i = 0; i < type.field_count() && !result; ++i) {
    const FieldDescriptor* f = type.field(i);
    if (f->type() == FieldDescriptor::TYPE_FLOAT || f->type() == FieldDescriptor::TYPE_DOUBLE) result = true;
    else if (f->type() == FieldDescriptor::TYPE_MESSAGE) result = may_hold_float(*f->message_type());
  }
  std::lock_guard lock(mu);
  cache[&type] = result;
  return result;
}

namespace {

// Visits the singular float fields that are set, depth first, and stops with true as soon as
// `visit` returns true. Submessages whose type may_hold_float rules out are not entered.
template <class Visit>
bool walk_floats(const google::protobuf::Message& msg, Visit&& visit) {
  const auto* refl = msg.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  refl->ListFields(msg, &fields);
  for (const auto* f : fields) {
    if (f->type() == FieldDescriptor::TYPE_FLOAT && !f->is_repeated()) {
      if (visit(msg, *f)) return true;
    } else if (f->type() == FieldDescriptor::TYPE_MESSAGE && may_hold_float(*f->message_type())) {
      if (f->is_repeated()) {
        for (int i = 0; i < refl->FieldSize(msg, f); ++i)
          if (walk_floats(refl->GetRepeatedMessage(msg, f, i), visit)) return true;
      } else if (walk_floats(refl->GetMessage(msg, f), visit)) {
        return true;
      }
    }
  }
  return false;
}

// The known fields of a checked buffer, each key and length written in the fewest bytes: the
// protocol takes keys and lengths padded to up to ten bytes, which protobuf's parser refuses.
// Unknown fields are left out, as decoding drops them anyway.
class Canonical {
 public:
  explicit Canonical(std::string_view bytes)
      : p_(reinterpret_cast<const uint8_t*>(bytes.data())), end_(p_ + bytes.size()) {}

  // Requires bytes that check has accepted, as lengths move p_ here without a bounds test. Keys
  // and lengths are rewritten, so a key padded as 88 00 comes out as 08; scalar values and packed
  // contents are copied as they stand.
  void message(const Descriptor& type, const uint8_t* limit, std::string& out) {
    while (p_ < limit) {
      const uint64_t key = varint();
      const int wt = static_cast<int>(key & 7);
      const FieldDescriptor* field = type.FindFieldByNumber(static_cast<int>(key >> 3));
      const uint8_t* start = p_;
      if (wt == kLengthDelimited) {
        const uint64_t len = varint();
        const uint8_t* content = p_;
        // Moves past the content before the field is looked at, so an unknown one is dropped by
        // simply going on.
        p_ += len;
        if (!field) continue;
        put_varint(key, out);
        if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
          // Built apart because its length comes first in the output and may have shrunk through
          // the rewriting.
          std::string inner;
          // Goes back to the start of the content; the nested call brings p_ to its end again.
          p_ = content;
          message(*field->message_type(), content + len, inner);
          put_varint(inner.size(), out);
          out += inner;
        } else {
          put_varint(len, out);
          out.append(reinterpret_cast<const char*>(content), len);
        }
        continue;
      }
      skip(wt, static_cast<uint32_t>(key >> 3));
      if (!field) continue;
      put_varint(key, out);
      // Copies from just after the key, which was written above in its short form.
      out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
    }
  }

  const uint8_t* end() const { return end_; }

 private:
  uint64_t varint() {
    uint64_t out = 0;
    for (int i = 0; i < 10 && p_ < end_; ++i) {
      const uint8_t b = *p_++;
      out |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
    }
    return out;
  }

  // Low seven bits first, with the high bit set on all but the last byte: 128 becomes 80 01.
  static void put_varint(uint64_t v, std::string& out) {
    while (v >= 0x80) {
      out += static_cast<char>((v & 0x7F) | 0x80);
      v >>= 7;
    }
    out += static_cast<char>(v);
  }

  // Past one value of wire type `wt` (the checker has read it already).
  void skip(int wt, uint32_t number) {
    switch (wt) {
      case kVarint: varint(); break;
      case kSixtyFourBit: p_ += 8; break;
      case kThirtyTwoBit: p_ += 4; break;
      case kStartGroup:
        for (;;) {
          const uint64_t key = varint();
          if (static_cast<int>(key & 7) == kEndGroup && (key >> 3) == number) break;
          if (static_cast<int>(key & 7) == kLengthDelimited) {
            // varint() itself moves p_ past the length. The right side of += is evaluated first,
            // so the length is added to the moved position.
            p_ += varint();
          } else {
            skip(static_cast<int>(key & 7), static_cast<uint32_t>(key >> 3));
          }
        }
        break;
      default: break;
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace

// An error in one field reads "failed to decode Protobuf message: FilePath.raw: buffer underflow";
// with an empty path the description follows the prefix directly.
std::string DecodeError::text() const {
  std::string out = "failed to decode Protobuf message: ";
  for (const auto& [message, field] : path) out += message + "." + field + ": ";
  out += description;
  return out;
}

CheckResult check(const Descriptor& type, std::string_view bytes) {
  Reader reader(bytes);
  CheckResult result;
  result.error = reader.message(type, reader.end(), kRecursionLimit);
  result.has_unknown_fields = reader.saw_unknown();
  return result;
}

std::optional<DecodeError> decode(std::string_view bytes, google::protobuf::Message& out) {
  // Runs before `out` is touched, so bytes that fail the check leave the caller's message
  // unchanged.
  CheckResult checked = check(*out.GetDescriptor(), bytes);
  if (checked.error) return checked.error;
  out.Clear();
  if (!out.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    // Reached when protobuf's parser is stricter than the check, as with padded keys. The second
    // parse clears whatever the first one left in `out`.
    Canonical canonical(bytes);
    std::string known;
    canonical.message(*out.GetDescriptor(), canonical.end(), known);
    if (!out.ParseFromArray(known.data(), static_cast<int>(known.size())))
      return DecodeError{"buffer underflow", {}};  // unreachable after a successful check
  }
  if (checked.has_unknown_fields) out.DiscardUnknownFields();
  return std::nullopt;
}

bool has_negative_zero(const google::protobuf::Message& msg) {
  if (!may_hold_float(*msg.GetDescriptor())) return false;
  return walk_floats(msg, [](const google::protobuf::Message& m, const FieldDescriptor& f) {
    float v = m.GetReflection()->GetFloat(m, &f);
    // -0.0f compares equal to 0.0f, so the sign bit has to tell them apart.
    return v == 0.0f && std::signbit(v);
  });
}

void clear_negative_zero(google::protobuf::Message& msg) {
  const auto* refl = msg.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  // The list is filled before anything changes, so fields can be cleared while looping. It holds
  // set fields only, hence MutableMessage below does not create absent submessages.
  refl->ListFields(msg, &fields);
  for (const auto* f : fields) {
    if (f->type() == FieldDescriptor::TYPE_FLOAT && !f->is_repeated()) {
      float v = refl->GetFloat(msg, f);
      if (v == 0.0f && std::signbit(v)) refl->ClearField(&msg, f);
    } else if (f->type() == FieldDescriptor::TYPE_MESSAGE && may_hold_float(*f->message_type())) {
      if (f->is_repeated()) {
        for (int i = 0; i < refl->FieldSize(msg, f); ++i)
          clear_negative_zero(*refl->MutableRepeatedMessage(&msg, f, i));
      } else {
        clear_negative_zero(*refl->MutableMessage(&msg, f));
      }
    }
  }
}

std::string encode(const google::protobuf::Message& msg) {
  if (has_negative_zero(msg)) {
    // New() makes an empty message of the same concrete type; the copy is paid for only when a
    // negative zero was found.
    std::unique_ptr<google::protobuf::Message> copy(msg.New());
    copy->CopyFrom(msg);
    clear_negative_zero(*copy);
    return copy->SerializeAsString();
  }
  return msg.SerializeAsString();
}

}  // namespace ostrel::wire

// ---- gRPC glue ----
#include "ostrel/proto/traits.h"

#include <grpcpp/support/slice.h>

namespace ostrel::wire {

// A buffer that cannot be dumped gives an empty string, the same as an empty buffer.
std::string byte_buffer_to_string(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  std::string out;
  if (!buffer.Dump(&slices).ok()) return out;
  out.reserve(buffer.Length());
  for (const auto& s : slices) out.append(reinterpret_cast<const char*>(s.begin()), s.size());
  return out;
}

namespace {
// Set by deserialize when a message is too large or does not decode, but not for a missing buffer
// or refused request values. It must be taken or cleared on the thread that read the message.
thread_local std::optional<grpc::Status> receive_failure;
}

void clear_receive_failure() { receive_failure.reset(); }

std::optional<grpc::Status> take_receive_failure() {
  auto f = std::move(receive_failure);
  // Moving out of an optional leaves it engaged, so without the reset the next call would return a
  // hollow status.
  receive_failure.reset();
  return f;
}

grpc::Status check_size(std::size_t size) {
  // A message of exactly the limit passes.
  if (size > kMaxMessageBytes)
    return grpc::Status(grpc::StatusCode::OUT_OF_RANGE,
                        "Error, message length too large: found " + std::to_string(size) +
                            " bytes, the limit is: " + std::to_string(kMaxMessageBytes) + " bytes");
  return grpc::Status::OK;
}

grpc::Status serialize(const google::protobuf::Message& msg, grpc::ByteBuffer* bb, bool* own_buffer) {
  std::unique_ptr<google::protobuf::Message> fixed;
  const google::protobuf::Message* src = &msg;
  if (has_negative_zero(msg)) {
    fixed.reset(msg.New());
    fixed->CopyFrom(msg);
    clear_negative_zero(*fixed);
    src = fixed.get();
  }
  // ByteSizeLong also stores the sizes of the submessages, which the serializing call below relies
  // on; the message must not change between the two.
  std::size_t size = src->ByteSizeLong();
  grpc::Slice slice(size);
  src->SerializeWithCachedSizesToArray(const_cast<uint8_t*>(slice.begin()));
  grpc::ByteBuffer out(&slice, 1);
  // Hands the bytes over without copying; what `bb` held before is released with `out`.
  bb->Swap(&out);
  *own_buffer = true;
  return grpc::Status::OK;
}

grpc::Status deserialize(grpc::ByteBuffer* buffer, google::protobuf::Message* msg) {
  if (buffer == nullptr) return grpc::Status(grpc::StatusCode::INTERNAL, "No payload");
  // Tested before the slices are joined or decoded, so an oversized message costs neither.
  if (auto st = check_size(buffer->Length()); !st.ok()) {
    buffer->Clear();
    receive_failure = st;
    return st;
  }
  std::vector<grpc::Slice> slices;
  (void)buffer->Dump(&slices);
  std::string joined;
  std::string_view bytes;
  // A single slice is read in place, while several are joined because the reader needs contiguous
  // bytes. `slices` and `joined` must outlive `bytes`. No slices at all decode as an empty
  // message.
  if (slices.size() == 1) {
    bytes = std::string_view(reinterpret_cast<const char*>(slices[0].begin()), slices[0].size());
  } else {
    for (const auto& s : slices) joined.append(reinterpret_cast<const char*>(s.begin()), s.size());
    bytes = joined;
  }
  auto error = decode(bytes, *msg);
  buffer->Clear();
  if (error) {
    receive_failure = grpc::Status(grpc::StatusCode::INTERNAL, error->text());
    return *receive_failure;
  }
  // Only a server reads a request: its caller gets the refusal as the call's status.
  if (auto refused = refuse_request_values(*msg)) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, *refused);
  return grpc::Status::OK;
}

}  // namespace ostrel::wire
