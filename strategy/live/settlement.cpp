// Settlement of a pass: the stake leaves the balance, the table's number is
// read, a hit is paid, and the level and stake move.
//
// The balance follows the chips actually laid: a pass whose betting gate was
// closed deducts nothing and settles nothing, though it still reads the
// number into the history.
#include <algorithm>

#include "strategy/live/state.hpp"

namespace zelvane::live {
namespace {

// Splits covered from level 7 on: one more per level up to the coverage's
// count ((ending_splits - 24) / 2).
long splits_covered(const LiveRun& run) {
  return std::min(run.level_no - 6, (run.ending_splits - 24) / 2);
}

constexpr long kCornerPayout = 9;  // stake included
constexpr long kSplitPayout = 18;

// Books a hit's payout. From level 7 on the stake is cut into units, two
// per corner and one per split covered, and paid on the unit actually laid.
bool credit_hit(LiveRun& run) {
  if (run.level_no <= 6) {
    run.balance = add(run.balance, mul(integer(kCornerPayout), r2(div(run.bet_amount, run.level))));
    return static_cast<bool>(run.balance);
  }
  Ref units = integer(12 + splits_covered(run));
  int on_corner = contains(run.winning_corners, run.result);
  if (on_corner < 0) return false;
  if (on_corner) {
    Ref unit_pay = r2(div(mul(real(2.0), run.bet_amount), units));
    run.balance = add(run.balance, mul(integer(kCornerPayout), unit_pay));
    return static_cast<bool>(run.balance);
  }
  int on_split = contains(run.splits, run.result);
  if (on_split <= 0) return on_split == 0;
  Ref unit_pay = r2(div(mul(real(1.0), run.bet_amount), units));
  run.balance = add(run.balance, mul(integer(kSplitPayout), unit_pay));
  return static_cast<bool>(run.balance);
}

bool settle_hit(LiveRun& run) {
  if (!credit_hit(run)) return false;
  run.balance = r2(run.balance);
  int regained = compare(run.balance, r2(run.last_balance), Py_GE);
  if (regained < 0) return false;
  if (regained) {
    run.last_balance = r2(run.balance);
    run.level = Ref::borrow(run.starting_corners.get());
    run.level_no = run.starting_no;
    run.bet_amount = r2(mul(run.starting_corners, run.base_unit));
  } else if (run.level_no <= 6) {
    run.bet_amount = add(run.bet_amount, r2(mul(run.level, run.base_unit)));
  } else {
    Ref per_split = real(static_cast<double>(splits_covered(run)));
    Ref growth = add(mul(integer(12), run.base_unit), mul(per_split, run.base_unit));
    run.bet_amount = add(run.bet_amount, r2(growth));
  }
  return run.last_balance && run.bet_amount;
}

bool settle_loss(LiveRun& run) {
  run.level = add(run.level, integer(1));
  if (!run.level) return false;
  const long level = ++run.level_no;
  Ref& bet = run.bet_amount;
  if (level <= 6) {
    bet = add(bet, r2(div(bet, sub(run.level, integer(1)))));
  } else if (level == 7) {
    // Corners carry an even number of base units, so that the split can take
    // half a corner's share.
    Ref share = r2(div(bet, mul(integer(6), run.base_unit)));
    int odd = compare(rem(share, integer(2)), integer(0), Py_NE);
    if (odd < 0) return false;
    if (odd) bet = r2(add(bet, r2(mul(integer(6), run.base_unit))));
    bet = add(bet, r2(div(bet, integer(12))));
  } else if (level == 8 && run.ending_splits >= 28) {
    bet = add(bet, r2(div(bet, integer(13))));
  } else if (level == 9 && run.ending_splits == 30) {
    bet = add(bet, r2(div(bet, integer(14))));
  }
  return static_cast<bool>(bet);
}

// Reads the spin's number into the history and, when chips were laid,
// settles it.
bool read_result(LiveRun& run) {
  if (run.gate_open) ++run.spin;
  run.result = at_table<"result_check">(run, integer(1));
  if (!run.result) return false;
  Ref head = list_of({run.result});
  run.results = add(head, run.results);
  if (!run.results) return false;
  if (!run.gate_open) return true;
  int hit = contains(run.winning_numbers, run.result);
  if (hit < 0) return false;
  run.win = hit;
  run.loss = !hit;
  if (!(hit ? settle_hit(run) : settle_loss(run))) return false;
  run.bet_amount = r2(run.bet_amount);
  run.level_rose = run.loss;
  return static_cast<bool>(run.bet_amount);
}

}  // namespace

bool settle(LiveRun& run) {
  run.level_rose = false;
  if (run.gate_open) {
    run.balance = r2(sub(run.balance, r2(run.bet_amount)));
    if (!run.balance) return false;
  }
  if (!pause(run, integer(1))) return false;
  int closed = truth(at_table<"bet_time_closed">(run));
  if (closed <= 0) return closed == 0;
  int open = truth(at_table<"can_I_bet">(run));
  if (open < 0 || (open && !read_result(run))) return false;
  return say("Balance after result check is ", run.balance) &&
         say("The next bet amount is ", run.bet_amount) && say("The next level is ", run.level);
}

}  // namespace zelvane::live
