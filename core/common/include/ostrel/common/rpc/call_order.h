// Which calls must keep their order. Reads go straight through; a call that changes something
// waits only for the earlier changing calls of the same repository, so a long clone or fetch
// holds up neither reads nor other repositories, while one repository's writes still arrive in
// the order the callers sent them. The gateway and the application's clients share these rules.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ostrel {

// Whether a method only reads (its name says so: Get…, List…, Stream…, Preview…, …).
bool is_read_method(std::string_view method_name);

// Whether every method of `service` taking `request` and answering `response` only reads. A
// pair of types that several methods share counts as a read only when all of them read; one no
// method has counts as a write.
bool is_read_call(const google::protobuf::ServiceDescriptor& service, const google::protobuf::Descriptor& request,
                  const google::protobuf::Descriptor& response);

// The request field naming the repository a call works on: "repo_id" (a RepoId or a text), else
// "path" (open, init, clone); none when the request names no single repository.
const google::protobuf::FieldDescriptor* repository_field(const google::protobuf::Descriptor& request);

// The repository a decoded request names through `field` ("" when `field` is none or empty).
std::string repository_key(const google::protobuf::Message& request, const google::protobuf::FieldDescriptor* field);
// The same through the request's own repository field.
std::string repository_key(const google::protobuf::Message& request);

// One waiting line per key for blocking callers: enter() returns once every earlier caller of
// the same key has left, in arrival order. Keys without callers take no room.
class KeyedLines {
 public:
  void enter(const std::string& key);
  void leave(const std::string& key);

 private:
  struct Line {
    std::uint64_t next = 0;     // the ticket the next caller draws
    std::uint64_t serving = 0;  // the ticket whose turn it is
  };
  std::mutex mu_;
  std::condition_variable turn_;
  std::unordered_map<std::string, Line> lines_;
};

}  // namespace ostrel
