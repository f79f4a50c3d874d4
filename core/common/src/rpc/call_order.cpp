/*
 * Tells reads from other calls, finds which repository a request names, and lets callers with the
 * same key proceed one at a time in order of arrival. The classification works on method names and
 * protobuf descriptors, and the key is read through reflection.
 */
#include "ostrel/common/rpc/call_order.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ostrel {
namespace {

using google::protobuf::FieldDescriptor;

// Verbs that start the names of methods that change nothing.
constexpr std::array<std::string_view, 6> kReadVerbs = {"Get", "List", "Stream", "Preview", "View", "Version"};
// Reads whose names start with another verb.
constexpr std::array<std::string_view, 9> kOtherReads = {
    "Health",           "GlobalSearch",          "DiffHook",          "ValidateCommit", "ExplainCode", "TestConnection",
    "RevealCredential", "GenerateCommitMessage", "GenerateResolution"};

// The verb must end at a capital or at the end of the name: "GetRepo" matches "Get", "Getaway"
// does not.
bool starts_with_word(std::string_view name, std::string_view verb) {
  if (!name.starts_with(verb)) return false;
  return name.size() == verb.size() || std::isupper(static_cast<unsigned char>(name[verb.size()]));
}

}  // namespace

bool is_read_method(std::string_view method_name) {
  return std::any_of(kReadVerbs.begin(), kReadVerbs.end(),
                     [&](std::string_view v) { return starts_with_word(method_name, v); }) ||
         std::find(kOtherReads.begin(), kOtherReads.end(), method_name) != kOtherReads.end();
}

// Methods are found by their request and response types, which several may share. One non-read
// among them makes the answer false, as does finding no match.
bool is_read_call(const google::protobuf::ServiceDescriptor& service, const google::protobuf::Descriptor& request,
                  const google::protobuf::Descriptor& response) {
  bool any = false;
  for (int i = 0; i < service.method_count(); ++i) {
    const auto* m = service.method(i);
    if (m->input_type() != &request || m->output_type() != &response) continue;
    if (!is_read_method(m->name())) return false;
    any = true;
  }
  return any;
}

const FieldDescriptor* repository_field(const google::protobuf::Descriptor& request) {
  // "repo_id" wins over "path". A field of an unsuitable type is skipped, so "path" can still be
  // chosen. For a message wrapping a string "value", the outer field is returned.
  for (const char* name : {"repo_id", "path"}) {
    const FieldDescriptor* f = request.FindFieldByName(name);
    if (f == nullptr || f->is_repeated()) continue;
    if (f->type() == FieldDescriptor::TYPE_STRING) return f;
    if (f->type() == FieldDescriptor::TYPE_MESSAGE) {
      const FieldDescriptor* value = f->message_type()->FindFieldByName("value");
      if (value != nullptr && !value->is_repeated() && value->type() == FieldDescriptor::TYPE_STRING) return f;
    }
  }
  return nullptr;
}

// The field must come from repository_field() for this message type, because the inner "value"
// lookup is not checked again. A null field gives an empty key.
std::string repository_key(const google::protobuf::Message& request, const FieldDescriptor* field) {
  if (field == nullptr) return {};
  const auto* reflection = request.GetReflection();
  if (field->type() == FieldDescriptor::TYPE_STRING) return reflection->GetString(request, field);
  const google::protobuf::Message& id = reflection->GetMessage(request, field);
  return id.GetReflection()->GetString(id, id.GetDescriptor()->FindFieldByName("value"));
}

std::string repository_key(const google::protobuf::Message& request) {
  return repository_key(request, repository_field(*request.GetDescriptor()));
}

void KeyedLines::enter(const std::string& key) {
  std::unique_lock lk(mu_);
  // Tickets are taken under the mutex, which fixes the order of service. Entering the same key
  // again before leave() would wait on oneself.
  const std::uint64_t ticket = lines_[key].next++;
  // The line cannot go away while this caller holds a ticket in it.
  turn_.wait(lk, [&] { return lines_[key].serving == ticket; });
}

void KeyedLines::leave(const std::string& key) {
  {
    std::lock_guard lk(mu_);
    auto it = lines_.find(key);
    if (it == lines_.end()) return;
    // With next at 2 and serving at 1, serving becomes 2 and the idle line is erased. With next at
    // 3, the line stays for the waiting ticket 2.
    if (++it->second.serving == it->second.next) lines_.erase(it);
  }
  // All keys share one condition variable, so waking a single thread could pick a waiter for
  // another key.
  turn_.notify_all();
}

}  // namespace ostrel
