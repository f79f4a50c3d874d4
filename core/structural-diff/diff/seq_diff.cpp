/*
 * Computes an edit script between two integer sequences by tracking the furthest point reached on
 * each diagonal k = y - x. Every point records its predecessor, so once the end is reached the
 * path can be walked back, reversed and replayed as operations. The shorter sequence always plays
 * A, and the replay maps indexes back to the caller's left and right.
 */
#include "diff/seq_diff.h"

#include <algorithm>

namespace structural_diff {
namespace {

struct PathPoint {
  int32_t x;
  int32_t y;
  int32_t prev;
};

}  // namespace

std::optional<std::vector<SeqOp>> seq_diff(const std::vector<uint32_t>& left, const std::vector<uint32_t>& right,
                                           const Deadline* deadline, std::size_t max_records) {
  // The algorithm walks with the shorter sequence as A.
  const bool swapped = left.size() > right.size();
  const std::vector<uint32_t>& a = swapped ? right : left;
  const std::vector<uint32_t>& b = swapped ? left : right;
  const int32_t m = static_cast<int32_t>(a.size());
  const int32_t n = static_cast<int32_t>(b.size());
  const int32_t delta = n - m;
  // Shifts diagonals to valid indexes: k - 1 can be as low as -m - 1, which lands on 0, and k + 1
  // as high as n + 1, the last slot.
  const int32_t offset = m + 1;
  const std::size_t size = static_cast<std::size_t>(m) + n + 3;

  std::vector<int32_t> fp(size, -1);
  std::vector<int32_t> path(size, -1);
  std::vector<PathPoint> points;

  // Reaches diagonal k from k - 1 by taking an element of b, or from k + 1 by taking one of a,
  // then follows equal elements. On a tie k + 1 wins.
  auto snake = [&](int32_t k, int32_t above, int32_t below) {
    const int32_t r = above > below ? path[k - 1 + offset] : path[k + 1 + offset];
    int32_t y = std::max(above, below);
    int32_t x = y - k;
    while (x < m && y < n && a[x] == b[y]) {
      ++x;
      ++y;
    }
    path[k + offset] = static_cast<int32_t>(points.size());
    points.push_back({x, y, r});
    return y;
  };

  for (int32_t p = 0;; ++p) {
    // Tested once per round, and round p adds delta + 2p + 1 points, so the count can end somewhat
    // above max_records.
    if (points.size() > max_records) return std::nullopt;
    if ((p & 15) == 0 && deadline_passed(deadline)) return std::nullopt;
    for (int32_t k = -p; k <= delta - 1; ++k) fp[k + offset] = snake(k, fp[k - 1 + offset] + 1, fp[k + 1 + offset]);
    for (int32_t k = delta + p; k >= delta + 1; --k)
      fp[k + offset] = snake(k, fp[k - 1 + offset] + 1, fp[k + 1 + offset]);
    // Diagonal delta comes last because it needs this round's values from both neighbours.
    fp[delta + offset] = snake(delta, fp[delta - 1 + offset] + 1, fp[delta + 1 + offset]);
    if (fp[delta + offset] >= n) break;
  }

  std::vector<const PathPoint*> chain;
  for (int32_t i = path[delta + offset]; i != -1; i = points[i].prev) chain.push_back(&points[i]);
  std::reverse(chain.begin(), chain.end());

  std::vector<SeqOp> ops;
  ops.reserve(static_cast<std::size_t>(n) + m);
  // For a one-sided operation only the index of its own side has meaning.
  auto emit = [&](SeqOp::Kind kind, int32_t x, int32_t y) {
    // x indexes a, y indexes b; map back to left/right.
    if (swapped) {
      if (kind == SeqOp::LeftOnly) ops.push_back({SeqOp::RightOnly, 0, static_cast<uint32_t>(x)});
      else if (kind == SeqOp::RightOnly) ops.push_back({SeqOp::LeftOnly, static_cast<uint32_t>(y), 0});
      else ops.push_back({SeqOp::Both, static_cast<uint32_t>(y), static_cast<uint32_t>(x)});
    } else {
      ops.push_back({kind, static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
    }
  };
  int32_t x = 0, y = 0;
  for (const PathPoint* pt : chain) {
    // One edit step (if the diagonal changed), then the snake up to the point.
    const int32_t k0 = y - x, k1 = pt->y - pt->x;
    // For [1,2] against [1,3,2] the chain is (1,1), (2,3): Both, then a step from diagonal 0 to 1
    // gives RightOnly for the 3, then Both.
    if (k1 > k0) {
      emit(SeqOp::RightOnly, x, y);
      ++y;
    } else if (k1 < k0) {
      emit(SeqOp::LeftOnly, x, y);
      ++x;
    }
    while (x < pt->x && y < pt->y) {
      emit(SeqOp::Both, x, y);
      ++x;
      ++y;
    }
  }
  return ops;
}

}  // namespace structural_diff
