#include "ostrel/common/rpc/status.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstdint>

namespace ostrel {
namespace {

using google::protobuf::internal::WireFormatLite;
namespace pbio = google::protobuf::io;

constexpr std::string_view kErrorInfoType = "type.googleapis.com/google.rpc.ErrorInfo";

// One message written with a coded stream, as bytes.
template <class Write>
std::string encode(Write&& write) {
  std::string out;
  {
    pbio::StringOutputStream raw(&out);
    pbio::CodedOutputStream coded(&raw);
    write(coded);
  }
  return out;
}

void put_bytes(pbio::CodedOutputStream& out, int field, std::string_view bytes) {
  out.WriteTag(WireFormatLite::MakeTag(field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED));
  out.WriteVarint32(static_cast<std::uint32_t>(bytes.size()));
  out.WriteRaw(bytes.data(), static_cast<int>(bytes.size()));
}

// Calls `each(field, bytes)` for every length-delimited field of `message`, skipping the others;
// false when the bytes are not a message.
template <class Each>
bool each_bytes_field(std::string_view message, Each&& each) {
  pbio::CodedInputStream in(reinterpret_cast<const std::uint8_t*>(message.data()), static_cast<int>(message.size()));
  while (std::uint32_t tag = in.ReadTag()) {
    int field = WireFormatLite::GetTagFieldNumber(tag);
    if (WireFormatLite::GetTagWireType(tag) != WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
      if (!WireFormatLite::SkipField(&in, tag)) return false;
      continue;
    }
    std::uint32_t size = 0;
    std::string bytes;
    if (!in.ReadVarint32(&size) || !in.ReadString(&bytes, static_cast<int>(size))) return false;
    each(field, std::string_view(bytes));
  }
  return in.ConsumedEntireMessage();
}

}  // namespace

std::string reason_details(ErrorCode code, ErrorReason reason) {
  std::string_view name = reason_name(reason);
  if (name.empty()) return {};
  std::string info = encode([&](pbio::CodedOutputStream& out) {
    put_bytes(out, 1, name);
    put_bytes(out, 2, kErrorDomain);
  });
  std::string any = encode([&](pbio::CodedOutputStream& out) {
    put_bytes(out, 1, kErrorInfoType);
    put_bytes(out, 2, info);
  });
  return encode([&](pbio::CodedOutputStream& out) {
    out.WriteTag(WireFormatLite::MakeTag(1, WireFormatLite::WIRETYPE_VARINT));
    out.WriteVarint32SignExtended(static_cast<std::int32_t>(code));
    put_bytes(out, 3, any);
  });
}

ErrorReason status_reason(const grpc::Status& status) {
  ErrorReason found = ErrorReason::kNone;
  each_bytes_field(status.error_details(), [&](int field, std::string_view any) {
    if (field != 3 || found != ErrorReason::kNone) return;
    std::string_view type;
    std::string info;
    each_bytes_field(any, [&](int f, std::string_view bytes) {
      // The bytes die with the callback: keep the constant when they match it.
      if (f == 1) type = bytes == kErrorInfoType ? kErrorInfoType : std::string_view();
      if (f == 2) info = bytes;
    });
    if (type != kErrorInfoType) return;
    std::string reason;
    std::string domain;
    each_bytes_field(info, [&](int f, std::string_view bytes) {
      if (f == 1) reason = bytes;
      if (f == 2) domain = bytes;
    });
    if (domain == kErrorDomain) found = reason_from_name(reason);
  });
  return found;
}

}  // namespace ostrel
