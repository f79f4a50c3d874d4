// The reason a status carries in its details: written and read back for every reason, and
// details that are not ours (or not a message at all) read as none.
#include <gtest/gtest.h>

#include "ostrel/common/rpc/status.h"

namespace ostrel {
namespace {

TEST(StatusReason, EveryReasonTravelsInTheDetails) {
  // Up to the last reason of the list.
  for (int i = 1; i <= static_cast<int>(ErrorReason::kNotInListing); ++i) {
    auto reason = static_cast<ErrorReason>(i);
    ASSERT_FALSE(reason_name(reason).empty()) << i;
    EXPECT_EQ(reason_from_name(reason_name(reason)), reason) << i;
    grpc::Status st = to_grpc_status(Error{ErrorCode::kFailedPrecondition, "a \"text\"\n", reason});
    EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    EXPECT_EQ(st.error_message(), "a \"text\"\n");
    EXPECT_EQ(status_reason(st), reason) << reason_name(reason);
  }
}

TEST(StatusReason, NoneWhereNoneOfOursIsCarried) {
  EXPECT_TRUE(to_grpc_status(Error{ErrorCode::kInternal, "plain"}).error_details().empty());
  const std::string ours = reason_details(ErrorCode::kAborted, ErrorReason::kConflict);
  std::string other_domain = ours;
  other_domain.replace(other_domain.find("ostrel"), 6, "others");
  const std::string cases[] = {"", "\xff\xff\xff", ours.substr(0, ours.size() - 3), other_domain};
  for (const auto& details : cases)
    EXPECT_EQ(status_reason(grpc::Status(grpc::StatusCode::ABORTED, "m", details)), ErrorReason::kNone);
  EXPECT_EQ(reason_from_name("conflict"), ErrorReason::kNone);
}

}  // namespace
}  // namespace ostrel
