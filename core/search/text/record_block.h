// Searching a block of lowered records laid end to end, NUL after each: one scan of the whole
// block instead of one per record, each record that holds the query visited once.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace ostrel::search::text {

// Calls `visit` with the index of each record that holds `query`, in order, until it returns
// false. `start_of(i)` is where record i begins in `block`; the starts ascend, the first is 0.
// A query holding a NUL would straddle two records, so it visits none.
void for_each_record_holding(std::string_view block, std::size_t records,
                             const std::function<std::size_t(std::size_t)>& start_of, std::string_view query,
                             const std::function<bool(std::size_t)>& visit);

}  // namespace ostrel::search::text
