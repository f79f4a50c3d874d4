// Serializing, sizing and parsing the protocol's two largest messages: a status of 100,000
// changes and a batch of 100,000 history entries. The generated message code is the build's
// longest compile; this is what any change to how it is built must be weighed against.
#include <benchmark/benchmark.h>

#include <string>

#include "gitclient.pb.h"

namespace {

namespace v1 = gitclient::v1;

constexpr int kEntries = 100000;

v1::StatusUpdate big_status() {
  v1::StatusUpdate status;
  for (int i = 0; i < kEntries; ++i) {
    v1::FileChange* change = status.add_changes();
    change->mutable_path()->set_raw("folder-" + std::to_string(i % 1000) + "/file-" + std::to_string(i) + ".txt");
    change->set_change(v1::FILE_CHANGE_KIND_MODIFIED);
    change->set_additions(1);
    change->set_size(100 + i);
  }
  return status;
}

v1::HistoryEntryBatch big_history() {
  v1::HistoryEntryBatch batch;
  for (int i = 0; i < kEntries; ++i) {
    v1::HistoryEntry* entry = batch.add_entries();
    // Gives a 40-character id of one repeated letter from a to f, the length of a hexadecimal
    // SHA-1; entry 7 gets forty times 'b'. Ids therefore repeat every six entries.
    entry->set_commit_id(std::string(40, static_cast<char>('a' + i % 6)));
    entry->set_summary("Commit number " + std::to_string(i));
    entry->set_author("A U Thor <author@example.com>");
    entry->set_timestamp(1700000000 + i);
    entry->add_parents(std::string(40, 'b'));
    entry->set_page_token("token-" + std::to_string(i));
  }
  return batch;
}

// Times only the loop: the caller has built the message before the first iteration.
template <class Message>
void serialize(benchmark::State& state, const Message& message) {
  std::string out;
  for (auto _ : state) {
    // Clearing keeps the string's capacity, so after the first pass the buffer need not grow
    // again.
    out.clear();
    message.SerializeToString(&out);
    benchmark::DoNotOptimize(out.data());
  }
  // out still holds the last pass's bytes, so its size times the iteration count gives the
  // throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size()));
}

// The wire bytes are made once, outside the timing. Each pass parses into a new message, so its
// allocations and its destruction are part of the measured time.
template <class Message>
void parse(benchmark::State& state, const Message& message) {
  const std::string wire = message.SerializeAsString();
  for (auto _ : state) {
    Message parsed;
    benchmark::DoNotOptimize(parsed.ParseFromString(wire));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(wire.size()));
}

void BM_SerializeStatus(benchmark::State& state) { serialize(state, big_status()); }
void BM_ParseStatus(benchmark::State& state) { parse(state, big_status()); }
void BM_SerializeHistory(benchmark::State& state) { serialize(state, big_history()); }
void BM_ParseHistory(benchmark::State& state) { parse(state, big_history()); }
// Both messages are built before the loop, so only the walk that computes their encoded sizes is
// timed; nothing is written out.
void BM_SizeBoth(benchmark::State& state) {
  const v1::StatusUpdate status = big_status();
  const v1::HistoryEntryBatch history = big_history();
  for (auto _ : state) benchmark::DoNotOptimize(status.ByteSizeLong() + history.ByteSizeLong());
}

BENCHMARK(BM_SerializeStatus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStatus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeBoth)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
