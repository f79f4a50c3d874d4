// Protocol code only the application needs: checked conversions of wire numbers to enumerations,
// the encoded lengths of two messages it nests in requests, and the field merge of the progress
// message it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ostrel/proto/messages.h"
#include "ostrel/proto/wire.h"

namespace ostrel::desktop::commands {

namespace v1 = ::gitclient::v1;

// The enumeration value of a number, or nothing ("invalid enumeration value"); never clamped.
std::optional<v1::TagKind> tag_kind_from_number(std::int32_t value);
std::optional<v1::BranchRelationKind> branch_relation_from_number(std::int32_t value);
std::optional<v1::RebaseOperationKind> rebase_operation_from_number(std::int32_t value);
// Every other four-valued enumeration (configuration origins, reset modes, review kinds): 0 to 3.
std::optional<std::int32_t> four_valued_from_number(std::int32_t value);

// Bytes of the encoding, without an outer key or length prefix.
std::size_t encoded_length(const v1::ProposedAction& action);
std::size_t encoded_length(const v1::SuggestedChange& change);

// Reads one field of an OperationProgress (its key already read) from `input`, advancing it, and
// merges it into `progress`. `depth` is the nesting still allowed. A failure names the path of
// messages and fields it happened in.
std::optional<wire::DecodeError> merge_operation_progress_field(std::uint32_t field, std::uint32_t wire_type,
                                                                std::string_view& input, int depth,
                                                                v1::OperationProgress& progress);

// A whole OperationProgress read field by field with the merge above (a message read from the
// wire, or one merged into `progress` when it already holds values).
std::optional<wire::DecodeError> merge_operation_progress(std::string_view input, int depth,
                                                          v1::OperationProgress& progress);

}  // namespace ostrel::desktop::commands
