/*
 * Explores breadth first every state a run can reach while its best balance stays put, then turns
 * the result into arrays for a single forward sweep. The search plays a state's possible moves
 * through the model once, and packed keys and a hash index give each distinct state one number in
 * the order found. A second phase sorts the states by stake, row and d, renumbers the stored moves
 * to match, and works out from which tier each state plays. Memory is asked for through the hooks
 * ahead of the large allocations, and a refusal, an interruption or a move that does not go
 * forward ends the build early.
 */
#include "odds/tier_graph.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace zelvane::odds {
namespace {

// A state (d, node) in one word: the node in the low bits. d stays below
// 2**42 cents for money up to 2**30.
constexpr int kNodeBits = 22;
static_assert(kMostNodes <= std::size_t{1} << kNodeBits);
// All ones in both fields, d = 2**42 - 1 with the last 22-bit index, marks a free slot, so no
// state may pack to it.
constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
// d must not be negative, or its sign bits would fill the upper field. Node 5 with d = 3 packs to
// 3 * 2**22 + 5 = 12582917.
constexpr std::uint64_t pack(NodeIndex node, std::int64_t d) {
  return static_cast<std::uint64_t>(d) << kNodeBits | node;
}
constexpr NodeIndex node_of(std::uint64_t key) {
  return static_cast<NodeIndex>(key & ((std::uint64_t{1} << kNodeBits) - 1));
}
constexpr std::int64_t d_of(std::uint64_t key) {
  return static_cast<std::int64_t>(key >> kNodeBits);
}

// A move found by the search: an inner state in the order found (>= 0), the
// r-th raise found coded -(r + 1), or kNoMove.
using Found = std::int32_t;
// Cannot collide with a coded raise: room() stops the raises at INT32_MAX / 2, so their codes stay
// above about -2**30.
constexpr Found kNoMove = INT32_MIN;

// Open addressing with linear probing, half full at most: the search's
// lookups are most of the build, and a node-based map spends them on
// pointer chasing.
class StateIndex {
 public:
  std::size_t bytes_after_growth() const { return 2 * slots_.size() * kSlotBytes; }
  std::size_t bytes() const { return slots_.size() * kSlotBytes; }
  // Counts the entry about to be added: 1024 slots take 512 entries and report full before the
  // 513th. An empty table is full too, so the first grow() comes before any lookup.
  bool full() const { return 2 * (used_ + 1) > slots_.size(); }
  void grow() {
    std::vector<std::uint64_t> keys(std::max<std::size_t>(slots_.size() * 2, 1024), kEmpty);
    std::vector<std::uint32_t> values(keys.size());
    std::swap(keys, slots_);
    std::swap(values, values_);
    mask_ = slots_.size() - 1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != kEmpty) *place(keys[i]) = {keys[i], values[i]};
    }
  }
  // The value stored under `key`, or `fresh` stored there now (second: added).
  std::pair<std::uint32_t, bool> find_or_add(std::uint64_t key, std::uint32_t fresh) {
    // place() returns the address of one member that its next call overwrites, so the two pointers
    // are copied out.
    Slot s = *place(key);
    if (*s.key == key) return {*s.value, false};
    *s.key = key;
    *s.value = fresh;
    ++used_;
    return {fresh, true};
  }

 private:
  static constexpr std::size_t kSlotBytes = sizeof(std::uint64_t) + sizeof(std::uint32_t);
  struct Slot {
    std::uint64_t* key;
    std::uint32_t* value;
    // Assigning a pair writes through the pointers into the table; it does not redirect the slot.
    Slot& operator=(std::pair<std::uint64_t, std::uint32_t> kv) {
      *key = kv.first;
      *value = kv.second;
      return *this;
    }
  };
  // Finds the key's slot or the free one where it belongs. The probe ends only because the table
  // always keeps free slots, which is why callers grow a full table first.
  Slot* place(std::uint64_t key) {
    std::size_t i = (key * 0x9e3779b97f4a7c15ULL) >> shift();
    while (slots_[i] != kEmpty && slots_[i] != key) i = (i + 1) & mask_;
    slot_ = {&slots_[i], &values_[i]};
    return &slot_;
  }
  // Keeps the product's top bits as the index, so the slot count must be a power of two: 1024
  // slots give a shift of 54 and indices 0 to 1023.
  int shift() const { return 64 - std::countr_zero(slots_.size()); }

  std::vector<std::uint64_t> slots_;
  std::vector<std::uint32_t> values_;
  std::size_t mask_ = 0, used_ = 0;
  Slot slot_{};
};

}  // namespace

std::size_t TierGraph::bytes() const {
  return states.capacity() * sizeof(TierState) + chances.capacity() + d.capacity() * sizeof(d[0]) +
         node.capacity() * sizeof(node[0]);
}

// `g` must come in fresh, since its counters and its table of move chances are added to, not
// reset. An early return leaves it partly filled.
BuildEnd build_tier_graph(LiveModel& model, const BuildHooks& hooks, TierGraph& g,
                          std::size_t& held) {
  // Every growth asks for its peak first: old and new blocks both live
  // while one is copied into the other.
  auto grant = [&](std::size_t now) {
    // `held` is a high-water mark during the build: only a rise above it reaches the hook, and a
    // refusal leaves it as it was.
    if (now <= held) return true;
    if (!hooks.resize(static_cast<std::int64_t>(now - held))) return false;
    held = now;
    return true;
  };
  const std::int64_t initial = model.initial_cents();
  const std::int64_t top = model.goal_line() - 1;  // the highest best balance that plays
  std::vector<std::uint64_t> keys;
  std::vector<std::array<Found, kMoves>> found;  // each state's moves, in the order found
  std::vector<std::int64_t> raises;              // each raise's cents
  StateIndex index;
  constexpr std::size_t kPerState = sizeof(keys[0]) + sizeof(found[0]);
  // Makes room for one more state and one more raise, so it must run before each addition. The
  // first call reserves 1024 states. The raises are counted double because push_back may regrow
  // them.
  auto room = [&] {
    if (keys.size() >= INT32_MAX / 2 || raises.size() >= INT32_MAX / 2) return false;
    std::size_t keys_bytes =
        keys.capacity() * kPerState + 2 * raises.capacity() * sizeof(raises[0]);
    std::size_t index_bytes = index.bytes();
    if (keys.size() == keys.capacity())
      keys_bytes += 2 * std::max<std::size_t>(keys.capacity(), 512) * kPerState;
    if (index.full()) index_bytes += index.bytes_after_growth();
    if (!grant(keys_bytes + index_bytes + model.nodes() * sizeof(LiveModel::Node) * 2))
      return false;
    if (keys.size() == keys.capacity()) {
      const std::size_t more = 2 * std::max<std::size_t>(keys.capacity(), 512);
      keys.reserve(more);
      found.reserve(more);
    }
    if (index.full()) index.grow();
    return true;
  };
  std::int64_t step = 0;  // gcd of the raises
  if (!room()) return BuildEnd::memory;
  index.find_or_add(pack(model.start_node(), 0), 0);
  keys.push_back(pack(model.start_node(), 0));
  // `keys` is both the list of states and the queue: it grows while the loop walks it. One push to
  // `found` per pass keeps found[i] matched to keys[i].
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const NodeIndex at = node_of(keys[i]);
    const std::int64_t d = d_of(keys[i]);
    std::array<Found, kMoves> moves;
    moves.fill(kNoMove);
    const LiveModel::Node& n = model.node(at);
    if (n.within_limit && d <= top - n.floor_at) {
      ++g.playing;
      // Ranks, chances and level are taken before the first spin; `n` is not read again after it.
      const auto ranks = move_ranks(n);
      const auto chances = move_chances(n);
      const long level = n.row->level;
      for (std::size_t m = 0; m < kMoves; ++m) {
        if (chances[m] == 0) continue;
        // The spin from balance -d with the best balance at 0.
        LiveModel::State st{-d, 0, level, at, {}, {}};
        model.spin(st, ranks[m]);
        if (model.overflowed()) return BuildEnd::nodes;
        if (!room()) return BuildEnd::memory;
        // With the best balance at 0, the new balance is itself the raise: ending at 200 raises by
        // 200, ending at -400 leads to the inner state with d = 400. Ending at exactly 0 is a
        // raise of 0, which leaves the gcd unchanged.
        if (m != kMoves - 1 && st.balance >= 0) {
          moves[m] = -static_cast<Found>(raises.size()) - 1;
          raises.push_back(st.balance);
          step = std::gcd(step, st.balance);
          continue;
        }
        // The fresh value is the position the key is about to take in `keys`, so the index and the
        // list must grow together.
        const auto [to, added] =
            index.find_or_add(pack(st.node, -st.balance), static_cast<std::uint32_t>(keys.size()));
        if (added) keys.push_back(pack(st.node, -st.balance));
        moves[m] = static_cast<Found>(to);
      }
    }
    found.push_back(moves);
    if (i % 4096 == 4095 && hooks.interrupted()) return BuildEnd::interrupted;
  }
  index = StateIndex();
  const std::size_t n = keys.size();
  if (n >= std::size_t{UINT32_MAX} / 2) return BuildEnd::memory;

  // The sweep order (stake, row, d): every inner move goes forward in it.
  std::vector<NodeIndex> by_stake(model.nodes());
  std::iota(by_stake.begin(), by_stake.end(), NodeIndex{0});
  std::sort(by_stake.begin(), by_stake.end(), [&](NodeIndex x, NodeIndex y) {
    const LiveModel::Node &a = model.node(x), &b = model.node(y);
    if (a.stake_c != b.stake_c) return a.stake_c < b.stake_c;
    return a.row->level < b.row->level;
  });
  std::vector<std::uint32_t> rank(by_stake.size());
  for (std::size_t r = 0; r < by_stake.size(); ++r)
    rank[by_stake[r]] = static_cast<std::uint32_t>(r);
  by_stake = {};
  const std::size_t after = n * (sizeof(std::pair<std::uint64_t, std::uint32_t>) + 4 +
                                 sizeof(TierState) + 1 + sizeof(std::int64_t) + sizeof(NodeIndex));
  if (!grant(keys.capacity() * kPerState + raises.capacity() * sizeof(raises[0]) + rank.size() * 4 +
             after))
    return BuildEnd::memory;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Rank fills the upper 22 bits and d the lower 42, so one integer comparison orders by rank,
    // then by d.
    order[i] = {static_cast<std::uint64_t>(rank[node_of(keys[i])]) << 42 |
                    static_cast<std::uint64_t>(d_of(keys[i])),
                static_cast<std::uint32_t>(i)};
  }
  if (hooks.interrupted()) return BuildEnd::interrupted;
  std::sort(order.begin(), order.end());
  if (hooks.interrupted()) return BuildEnd::interrupted;
  std::vector<std::uint32_t> place(n);
  // The inverse of the sort: if the sorted order holds old numbers 2, 0, 1, then place[2] = 0,
  // place[0] = 1 and place[1] = 2.
  for (std::size_t i = 0; i < n; ++i) place[order[i].second] = static_cast<std::uint32_t>(i);

  g.initial = initial;
  // The gcd is 0 when no hit raises the best balance; 1 keeps the divisions below defined.
  g.step = step ? step : 1;
  // From 10000 to a top of 19999 in steps of 500: 9999 / 500 = 19, plus the first tier, makes 20.
  g.tiers = static_cast<std::uint64_t>((top - initial) / g.step) + 1;
  g.states.resize(n);
  g.chances.resize(n);
  g.d.resize(n);
  g.node.resize(n);
  std::vector<char> raised;
  const auto sink = static_cast<std::uint32_t>(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 65536 == 65535 && hooks.interrupted()) return BuildEnd::interrupted;
    const std::uint32_t from = order[i].second;
    const NodeIndex at = node_of(keys[from]);
    const std::int64_t d = d_of(keys[from]);
    const LiveModel::Node& node = model.node(at);
    g.d[i] = d;
    g.node[i] = at;
    g.deepest = std::max(g.deepest, d);
    // A state plays from the least best balance at which d reaches down to
    // no further than the node's floor.
    std::uint64_t first = g.tiers;
    if (node.within_limit) {
      // Rounded up to a whole tier. With initial 10000, step 500, floor 9000 and d = 2200, play
      // starts at 11200, so (1200 + 499) / 500 = 3: tier 3, at 11500, leaves 9300, while tier 2
      // would leave 8800.
      const std::int64_t plays_from = node.floor_at + d;
      first = plays_from <= initial
                  ? 0
                  : static_cast<std::uint64_t>((plays_from - initial + g.step - 1) / g.step);
      first = std::min(first, g.tiers);
    }
    g.tier_states += g.tiers - first;
    TierState& s = g.states[i];
    s.first_tier = static_cast<std::uint32_t>(first);
    const auto chances = move_chances(node);
    std::size_t kind = 0;
    while (kind < g.moves.size() && g.moves[kind] != chances) ++kind;
    if (kind == g.moves.size()) g.moves.push_back(chances);
    g.chances[i] = static_cast<std::uint8_t>(kind);
    for (std::size_t m = 0; m < kMoves; ++m) {
      const Found move = found[from][m];
      if (move == kNoMove) {
        s.to[m] = sink;
      } else if (move >= 0) {
        s.to[m] = place[static_cast<std::size_t>(move)];
        // A forward sweep needs each inner target to lie strictly later; a move back to the same
        // state is refused as well.
        if (s.to[m] <= i) return BuildEnd::stake_stays;
      } else {
        // Exact, as the step divides every raise: 1500 at step 500 gives k = 3 and target n + 4.
        // The check on k keeps that target within 32 bits.
        const auto k =
            static_cast<std::uint64_t>(raises[static_cast<std::size_t>(-(move + 1))] / g.step);
        if (k >= UINT32_MAX - n - 2) return BuildEnd::memory;
        if (k >= raised.size()) raised.resize(k + 1, 0);
        raised[k] = 1;
        g.most_raise = std::max(g.most_raise, static_cast<std::uint32_t>(k));
        s.to[m] = sink + 1 + static_cast<std::uint32_t>(k);
      }
    }
  }
  // Skips k = 0, which is no raise; the test for empty avoids stepping past the end.
  g.raise_kinds = static_cast<std::uint64_t>(
      std::count(raised.begin() + (raised.empty() ? 0 : 1), raised.end(), 1));
  // The row numbers were cut to 8 bits in the loop, so a table too long for them must not leave as
  // `built`.
  if (g.moves.size() > UINT8_MAX) return BuildEnd::nodes;
  keys = {};
  found = {};
  raises = {};
  order = {};
  place = {};
  hooks.resize(static_cast<std::int64_t>(g.bytes()) - static_cast<std::int64_t>(held));
  held = g.bytes();
  return BuildEnd::built;
}

}  // namespace zelvane::odds
