// Settlement of a pass: the stake leaves the balance, the table's number is
// read, a hit is paid, and the level and stake move.
//
// The balance follows the chips actually laid: a pass whose betting gate was
// closed deducts nothing and settles nothing, though it still reads the
// number into the history.
#include "rules/levels.hpp"
#include "strategy/live/state.hpp"

namespace zelvane::live {
namespace {

// Books a hit's payout on the share or unit actually laid on the number:
// a corner carries corner_units units, a split one.
bool credit_hit(LiveRun& run) {
  const Level& row = level_row(run.level_no);
  if (row.layout == Layout::shares) {
    run.balance = add(run.balance, mul(integer(kCornerPayout), r2(div(run.bet_amount, run.level))));
    return static_cast<bool>(run.balance);
  }
  Ref units = integer(row.units[coverage_column(run.ending_splits)]);
  int on_corner = contains(run.winning_corners, run.result);
  if (on_corner < 0) return false;
  if (on_corner) {
    Ref unit_pay = r2(div(mul(real(row.corner_units), run.bet_amount), units));
    run.balance = add(run.balance, mul(integer(kCornerPayout), unit_pay));
    return static_cast<bool>(run.balance);
  }
  int on_split = contains(run.splits, run.result);
  if (on_split <= 0) return on_split == 0;
  Ref unit_pay = r2(div(mul(real(1.0), run.bet_amount), units));
  run.balance = add(run.balance, mul(integer(kSplitPayout), unit_pay));
  return static_cast<bool>(run.balance);
}

// One base unit more on each share or unit of the level.
Ref hit_growth(const LiveRun& run, const Level& row) {
  if (row.hit == HitGrowth::base_unit_per_share) return r2(mul(run.level, run.base_unit));
  Ref per_split = real(row.splits[coverage_column(run.ending_splits)]);
  Ref on_corners =
      per_split ? mul(integer(long{row.corners} * row.corner_units), run.base_unit) : Ref();
  Ref on_splits = on_corners ? mul(per_split, run.base_unit) : Ref();
  return r2(add(on_corners, on_splits));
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
  } else {
    run.bet_amount = add(run.bet_amount, hit_growth(run, level_row(run.level_no)));
  }
  return run.last_balance && run.bet_amount;
}

// Corners that carry a share not a whole number of corner units get one
// base unit more each, so that every corner's share splits into units.
bool even_corner_shares(LiveRun& run, const Level& row) {
  Ref& bet = run.bet_amount;
  Ref share = r2(div(bet, mul(integer(row.corners), run.base_unit)));
  int odd = compare(rem(share, integer(row.corner_units)), integer(0), Py_NE);
  if (odd < 0) return false;
  if (odd) bet = r2(add(bet, r2(mul(integer(row.corners), run.base_unit))));
  return static_cast<bool>(bet);
}

bool settle_loss(LiveRun& run) {
  run.level = add(run.level, integer(1));
  if (!run.level) return false;
  const Level& row = level_row(++run.level_no);
  if (row.loss.evens_corners && !even_corner_shares(run, row)) return false;
  const long divisor = row.loss.divisor[coverage_column(run.ending_splits)];
  if (divisor == 0) return true;
  Ref& bet = run.bet_amount;
  // At a shares level the divisor is the level below, as the run counts it.
  Ref shares = row.layout == Layout::shares ? sub(run.level, integer(1)) : integer(divisor);
  bet = add(bet, r2(div(bet, shares)));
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
