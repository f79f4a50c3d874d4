// Server-stream relay: a page of history entries from a scripted backend, read directly and
// through the gateway's forwarder on a Unix socket, in the same run; medians. The page goes as
// one message per entry (GetHistory) and as batches of a hundred (GetHistoryBatches).
// Usage: gateway_stream_bench [entries=1000] [runs=21]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ostrel/common/rpc/channels.h"
#include "ostrel/proto/gitclient.h"
#include "support/harness.h"

namespace {

namespace v1 = gitclient::v1;
using Clock = std::chrono::steady_clock;
using namespace ostrel::gateway::test;

// About the size of a real entry: ids, a summary, an author, two parents.
v1::HistoryEntry entry_message(int n) {
  // Only the summary and the timestamp depend on n, so entries are nearly equal in size: entry 5
  // has "commit number 5" and timestamp 1500000005.
  v1::HistoryEntry e;
  e.mutable_repo_id()->set_value("0b9f5a3c-1d2e-4f60-8a7b-9c0d1e2f3a4b");
  e.set_commit_id(std::string(40, 'a'));
  e.set_summary("commit number " + std::to_string(n));
  e.set_author("Bench");
  e.set_timestamp(1500000000 + n);
  e.add_parents(std::string(40, 'b'));
  return e;
}

// Entries are serialised ahead of time, so the backend only has to send ready bytes while the
// clock runs.
std::vector<std::string> single_page(int entries) {
  std::vector<std::string> page;
  for (int i = 0; i < entries; ++i) page.push_back(entry_message(i).SerializeAsString());
  return page;
}

std::vector<std::string> batched_page(int entries) {
  std::vector<std::string> page;
  v1::HistoryEntryBatch batch;
  for (int i = 0; i < entries; ++i) {
    *batch.add_entries() = entry_message(i);
    // The second condition flushes a last batch that isn't full: 250 entries give batches of 100,
    // 100 and 50. With no entries the page stays empty.
    if (batch.entries_size() == 100 || i + 1 == entries) {
      page.push_back(batch.SerializeAsString());
      batch.Clear();
    }
  }
  return page;
}

// Gives the milliseconds from opening the stream to its final status; making the stub is not
// timed.
double read_page(const std::shared_ptr<grpc::Channel>& channel, int expected) {
  auto stub = v1::RepositoryService::NewStub(channel);
  auto t = Clock::now();
  grpc::ClientContext ctx;
  auto reader = stub->GetHistory(&ctx, v1::HistoryRequest());
  v1::HistoryEntry e;
  int n = 0;
  while (reader->Read(&e)) ++n;
  // A broken or short stream ends the program, as its time would otherwise pass for a fast read.
  if (!reader->Finish().ok() || n != expected) std::abort();
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Counts entries rather than messages, so `expected` is the same number as for read_page.
double read_batches(const std::shared_ptr<grpc::Channel>& channel, int expected) {
  auto stub = v1::RepositoryService::NewStub(channel);
  auto t = Clock::now();
  grpc::ClientContext ctx;
  auto reader = stub->GetHistoryBatches(&ctx, v1::HistoryRequest());
  v1::HistoryEntryBatch b;
  int n = 0;
  while (reader->Read(&b)) n += b.entries_size();
  if (!reader->Finish().ok() || n != expected) std::abort();
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Takes a copy because it sorts. With 21 values it returns index 10; with an even count, the upper
// of the middle two.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int entries = argc > 1 ? std::atoi(argv[1]) : 1000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 21;
  ::setenv("OSTREL_SERVICE_TOKEN", "bench-token", 1);
  // The backend's handler refers to both pages, so they are declared before it and outlive it.
  std::vector<std::string> single = single_page(entries), batched = batched_page(entries);
  RawBackend backend([&](const BackendCall& call) {
    // Any method other than GetHistoryBatches gets the page of single entries.
    return reply_with(call.method.ends_with("/GetHistoryBatches") ? batched : single);
  });
  InProcessGateway gw(backend.address());
  auto direct = ostrel::make_backend_channel(backend.address().substr(7));
  // Both readers have the same signature, so one loop can time either through a pointer.
  for (auto read : {&read_page, &read_batches}) {
    std::vector<double> ours, theirs;
    for (int r = 0; r < runs; ++r) {
      // Direct and relayed reads alternate within each round, so a change in machine load during
      // the run touches both sets of times.
      theirs.push_back(read(direct, entries));
      ours.push_back(read(gw.channel(), entries));
    }
    std::printf("%d entries, %s: through the gateway %.2f ms, direct %.2f ms, relay cost %.2f ms\n", entries,
                read == &read_page ? "one per message" : "100 per message", median(ours), median(theirs),
                median(ours) - median(theirs));
  }
  return 0;
}
