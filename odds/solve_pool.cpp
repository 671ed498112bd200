/*
 * Solves a batch of jobs on shared worker threads under one memory limit. Each job becomes a Work
 * that is built into a graph, admitted when memory for its sweep fits, swept in batches of tiers,
 * joined into an answer and, if asked for, swept again for the distribution. One mutex guards the
 * phases, counters and memory accounts; the long computations run with it released. The calling
 * thread does no solving: it starts workers, polls for signals and joins them. A job that cannot
 * fit is refused, while one merely crowded out waits or is built again.
 */
#include "odds/solve_pool.hpp"

#include "odds/pool_threads.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace zelvane::odds {
namespace {

// Work of one task, in states: enough that handing it out costs little.
constexpr std::uint64_t kStatesPerTask = std::uint64_t{1} << 16;
// How often the calling thread looks for signals.
constexpr auto kSignalEvery = std::chrono::milliseconds(20);

// The usual path is queued, building, tiers, done, with ends before done when a distribution is
// wanted. A built graph short of memory goes to waiting, or back to queued with its graph dropped.
// Refusals and stops go straight to done.
enum class Phase : std::uint8_t { queued, building, waiting, tiers, ends, done };

struct Work {
  ExactJob* job = nullptr;
  double guess = 0;  // how large it may be, to start the largest first
  Phase phase = Phase::queued;
  std::uint64_t retry_after = 0;  // a built graph waiting for memory tries after a later release
  std::size_t held = 0;           // memory granted
  std::unique_ptr<LiveModel> model;
  TierGraph graph;
  std::unique_ptr<TierSweep> sweep;
  std::vector<TierExit> exits;
  std::vector<double> weights;
  // A task is `batch` tiers in a row. `next` is the first task not handed out and `finished`
  // counts those returned; both start again at 0 for the ends phase.
  std::uint64_t batch = 1, next = 0, finished = 0, tasks = 0;
  std::vector<std::unique_ptr<double[]>> free_scratch;  // each its sweep's scratch, zero
  std::vector<std::unique_ptr<Distribution>> free_parts;
  std::vector<std::unique_ptr<Distribution>> parts;
  // At most `slots` threads sweep this graph at once, because that many scratch buffers were paid
  // for; `working` is how many do so now.
  unsigned slots = 0, working = 0;
  bool parked = false;    // a build waiting for memory
  bool gave_way = false;  // put back for want of memory: built again alone
};

class Pool {
 public:
  Pool(std::vector<ExactJob>& jobs, unsigned threads, std::uint64_t memory)
      : threads_(threads), limit_(memory) {
    for (ExactJob& job : jobs) {
      const Settings& s = job.settings;
      const double stake =
          std::max(0.01, std::fabs(s.base_unit.v) * static_cast<double>(s.starting_corners));
      Work& w = works_.emplace_back();
      w.job = &job;
      // An estimate from distance to goal and to loss limit, counted in stakes. With a goal of
      // 100, a maximum loss of 50 and a stake of 0.5 it is 201 * 101 = 20301. It sets the order of
      // the builds and no memory is granted by it.
      w.guess = (std::fabs(s.goal.v) / stake + 1) * (std::fabs(s.max_loss.v) / stake + 1);
    }
    // Sorting must come before any worker starts: workers keep pointers into works_, which neither
    // grows nor moves after this.
    std::stable_sort(works_.begin(), works_.end(),
                     [](const Work& a, const Work& b) { return a.guess > b.guess; });
  }

  // A call ended by a forced unwind (its thread exiting in signalled()
  // while the interpreter finalises) leaves through here with its workers
  // still running: they are stopped and joined, since destroying a running
  // thread ends the process.
  ~Pool() {
    {
      Held lock(mu_);
      stop_ = true;
      closing_ = true;
      cv_.notify_all();
    }
    for (auto& t : workers_)
      if (t.joinable()) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Returns false if `signalled` asked to stop, true once every job is done, refused ones
  // included.
  bool run(const std::function<bool()>& signalled) {
    bool stopped = false;
    {
      Held lock(mu_);
      spawn(static_cast<unsigned>(std::min<std::size_t>(works_.size(), threads_)));
      while (!all_done()) {
        done_cv_.wait_for(lock, kSignalEvery);
        if (all_done()) break;
        // The callback runs without the lock so that workers go on meanwhile. all_done() is tested
        // again by the loop once the lock is back.
        lock.unlock();
        stopped = signalled();
        lock.lock();
        if (stopped) {
          stop_ = true;
          cv_.notify_all();
          break;
        }
      }
    }
    {
      Held lock(mu_);
      // With closing_ set, spawn() adds no more threads, so workers_ can be walked without the
      // lock below. Joining under the lock would deadlock, as workers need it to leave.
      closing_ = true;
    }
    for (auto& t : workers_) t.join();
    return !stopped;
  }

 private:
  // Under the lock: workers up to `want`, started as work appears, so that
  // a small solve does not pay for a thread per core.
  void spawn(unsigned want) {
    while (!closing_ && workers_.size() < std::min(want, threads_))
      workers_.emplace_back([this] { worker(); });
  }
  bool all_done() const {
    return std::all_of(works_.begin(), works_.end(),
                       [](const Work& w) { return w.phase == Phase::done; });
  }
  // Whether another solve that holds memory is moving forward and may give some back. Parked
  // builds and waiting graphs do not count, since they are themselves stuck for memory.
  bool active_other(const Work* me) const {
    for (const Work& w : works_) {
      if (&w != me && w.held && !w.parked &&
          (w.phase == Phase::building || w.phase == Phase::tiers || w.phase == Phase::ends))
        return true;
    }
    return false;
  }
  bool holding_other(const Work* me) const {
    for (const Work& w : works_)
      if (&w != me && w.held) return true;
    return false;
  }
  // Raising releases_ is what lets parked builds and waiting graphs tell a real release from a
  // spurious wake.
  void release(Work& w, std::size_t bytes) {
    w.held -= bytes;
    used_ -= bytes;
    ++releases_;
    cv_.notify_all();
  }
  bool take(Work& w, std::size_t bytes) {
    if (used_ + bytes > limit_) return false;
    used_ += bytes;
    w.held += bytes;
    return true;
  }
  // The common end for success, refusal and stop, called under the lock. All the memory granted
  // goes back to the pool's account, and the buffers are freed before another thread can take the
  // lock and claim it.
  void finish(Work& w) {
    release(w, w.held);
    w.model.reset();
    w.sweep.reset();
    w.graph = TierGraph();
    w.exits = {};
    w.weights = {};
    w.free_scratch.clear();
    w.free_parts.clear();
    w.parts.clear();
    w.phase = Phase::done;
    done_cv_.notify_all();
  }
  void refuse(Work& w, PoolRefusal why) {
    w.job->refusal = why;
    finish(w);
  }

  // Under the lock: a tier task, a build, a retry of a waiting choice, or
  // nothing for now.
  void worker() {
    // Sweeps come before builds, so graphs already in memory are finished, and their memory
    // returned, before new ones ask for more. The timed wait bounds the delay when work appears
    // without a wake.
    Held lock(mu_);
    while (!stop_ && !all_done()) {
      if (Work* w = tier_task()) {
        run_tiers(*w, lock);
      } else if (Work* b = next_build()) {
        build(*b, lock);
      } else if (!retry_waiting()) {
        cv_.wait_for(lock, kSignalEvery);
      }
    }
  }

  Work* tier_task() {
    Work* pick = nullptr;
    std::uint64_t most = 0;
    for (Work& w : works_) {
      if ((w.phase != Phase::tiers && w.phase != Phase::ends) || w.next >= w.tasks ||
          w.working >= w.slots)
        continue;
      // Work left is estimated in states: 3 tasks of 655 tiers on a graph of 99 nodes give 3 * 655
      // * 100 = 196500. Threads go to the graph with the most left.
      const std::uint64_t left = (w.tasks - w.next) * w.batch * (w.graph.size() + 1);
      if (left > most) most = left, pick = &w;
    }
    return pick;
  }

  // A build put back waits until no other build runs, so that two large
  // ones do not keep starting each other over.
  Work* next_build() {
    const bool building = std::any_of(works_.begin(), works_.end(),
                                      [](const Work& w) { return w.phase == Phase::building; });
    // works_ is sorted by guess, so the first match is the largest one eligible.
    for (Work& w : works_) {
      if (w.phase == Phase::queued && (!w.gave_way || !building)) return &w;
    }
    return nullptr;
  }

  bool retry_waiting() {
    for (Work& w : works_) {
      // One try per release: admit() records the new count if the graph must go on waiting, which
      // keeps workers from retrying in a tight loop.
      if (w.phase == Phase::waiting && releases_ > w.retry_after) {
        admit(w);
        return true;
      }
    }
    return false;
  }

  void build(Work& w, Held& lock) {
    w.phase = Phase::building;
    ExactJob& job = *w.job;
    lock.unlock();
    auto model = std::make_unique<LiveModel>(job.settings);
    TierGraph graph;
    std::size_t held = 0;
    bool alone = false, denied = false;
    const bool plays = model->plays(model->start());
    // The builder calls this without the lock held. A positive change asks for memory and may
    // block; zero or a negative one gives it back. Returning false ends the build.
    BuildHooks hooks{[&](std::int64_t change) {
                       Held inner(mu_);
                       if (change <= 0) {
                         release(w, static_cast<std::size_t>(-change));
                         return true;
                       }
                       for (;;) {
                         if (take(w, static_cast<std::size_t>(change))) return true;
                         if (stop_) {
                           denied = true;
                           return false;
                         }
                         // Wait for another solve to give memory back, while one is at
                         // work and a thread is left to run it; else give way, or, alone,
                         // be refused.
                         if (!active_other(&w) || waiting_threads_ + 1 >= workers_.size()) {
                           // Only when no other solve holds anything is the limit itself at fault.
                           // Otherwise the build is put back in the queue.
                           alone = !holding_other(&w);
                           denied = true;
                           return false;
                         }
                         // The count is read under the lock, so no release can slip in before the
                         // wait. After one, take() is tried again, as another thread may have
                         // claimed the memory first.
                         const std::uint64_t seen = releases_;
                         ++waiting_threads_;
                         w.parked = true;
                         while (!stop_ && releases_ == seen) cv_.wait(inner);
                         w.parked = false;
                         --waiting_threads_;
                       }
                     },
                     [this] { return stop_.load(std::memory_order_relaxed); }};
    BuildEnd end = BuildEnd::built;
    if (plays) end = build_tier_graph(*model, hooks, graph, held);
    lock.lock();
    if (!plays) {
      // The start is already an end position, so its ending is certain and no graph is built.
      job.answer.figures.chance[static_cast<std::size_t>(model->ending(model->start()))] = 1.0;
      finish(w);
      return;
    }
    switch (end) {
      case BuildEnd::built:
        w.model = std::move(model);
        w.graph = std::move(graph);
        admit(w);
        return;
      case BuildEnd::memory:
        if (stop_) {
          finish(w);
          return;
        }
        // Past the limit alone, or past what the graph's codes can hold.
        if (alone || !denied) {
          job.at_least = true;
          job.bytes = w.held;
          refuse(w, PoolRefusal::memory);
          return;
        }
        // Another solve holds the memory: build again when it has given some back.
        release(w, w.held);
        w.gave_way = true;
        w.phase = Phase::queued;
        return;
      case BuildEnd::nodes:
        refuse(w, PoolRefusal::nodes);
        return;
      case BuildEnd::stake_stays:
        refuse(w, PoolRefusal::stake_stays);
        return;
      case BuildEnd::interrupted:
        finish(w);
        return;
    }
  }

  // Under the lock: memory for the tiers of a built graph, as many slots
  // (threads at once) as fit; or wait; or refuse.
  void admit(Work& w) {
    ExactJob& job = *w.job;
    // Kept while the graph waits, so a later try does not make it again.
    if (!w.sweep) w.sweep = std::make_unique<TierSweep>(TierSweep{w.graph, *w.model, job.options});
    const TierSweep& sweep = *w.sweep;
    const TierGraph& g = w.graph;
    const std::size_t exits =
        g.tiers * (sizeof(TierExit) + sizeof(double) + sizeof(Moments)) +
        2 * g.tiers * g.raise_kinds * sizeof(std::pair<std::uint32_t, Moments>);
    // Rounded up to whole doubles: 20 bytes become 24, or 3 doubles.
    const std::size_t scratch = (sweep.scratch_bytes() + 7) / 8 * 8;
    const std::size_t part = job.options.distribution ? 4 * sweep.distribution_width() * 8 : 0;
    // The need with a single thread. If even this is over the limit, no release by others could
    // help, so the job is refused at once.
    const std::size_t least = w.held + exits + scratch + part;
    job.states = g.tier_states;
    job.bytes = least;
    if (least > limit_) {
      refuse(w, PoolRefusal::memory);
      return;
    }
    // With 99 nodes a batch is 65536 / 100 = 655 tiers, and 2000 tiers make 4 tasks, the last one
    // short. A graph larger than a task's share still gets one tier per task.
    w.batch = std::max<std::uint64_t>(1, kStatesPerTask / (g.size() + 1));
    w.tasks = (g.tiers + w.batch - 1) / w.batch;
    unsigned slots = static_cast<unsigned>(std::min<std::uint64_t>(threads_, w.tasks));
    while (slots > 0 && used_ + exits + slots * (scratch + part) > limit_) --slots;
    if (slots == 0) {
      // Waiting is sound only while some other solve can still release memory. If all were waiting
      // on each other, none would ever proceed.
      if (active_other(&w)) {
        w.phase = Phase::waiting;
        w.retry_after = releases_;
      } else {
        // Only waiting solves hold memory: give this graph's back and build
        // it again later.
        release(w, w.held);
        w.model.reset();
        w.sweep.reset();
        w.graph = TierGraph();
        w.phase = Phase::queued;
        w.gave_way = true;
      }
      return;
    }
    // Cannot fail: the loop above checked the same sum under the same lock.
    take(w, exits + slots * (scratch + part));
    w.slots = slots;
    unsigned busy = 0;
    for (const Work& other : works_) {
      busy += other.phase == Phase::building ? 1 : 0;
      busy += other.phase == Phase::tiers || other.phase == Phase::ends ? other.slots : 0;
    }
    spawn(busy + slots);
    w.exits.resize(g.tiers);
    for (unsigned i = 0; i < slots; ++i) {
      // The parentheses zero the buffer, as the sweep expects of its scratch.
      w.free_scratch.emplace_back(new double[scratch / 8]());
      if (part) {
        auto d = std::make_unique<Distribution>();
        d->width = sweep.distribution_width();
        d->low = g.initial - g.deepest;
        for (auto& e : d->by_ending) e.assign(d->width, 0.0);
        w.free_parts.push_back(std::move(d));
      }
    }
    w.next = w.finished = 0;
    w.phase = Phase::tiers;
  }

  void run_tiers(Work& w, Held& lock) {
    // tier_task() found `working` below `slots` under this same hold of the lock, so a free
    // scratch buffer, and in the ends phase a free part, is there to take.
    const std::uint64_t task = w.next++;
    ++w.working;
    std::unique_ptr<double[]> scratch = std::move(w.free_scratch.back());
    w.free_scratch.pop_back();
    std::unique_ptr<Distribution> part;
    const bool ends = w.phase == Phase::ends;
    if (ends) {
      part = std::move(w.free_parts.back());
      w.free_parts.pop_back();
    }
    lock.unlock();
    const TierSweep& sweep = *w.sweep;
    // Task 3 with batches of 655 covers tiers 1965 up to 2000 when there are 2000, the end being
    // cut to the last tier.
    const std::uint64_t from = task * w.batch, to = std::min(w.graph.tiers, from + w.batch);
    bool whole = true;
    for (std::uint64_t t = from; t < to && whole; ++t) {
      if (ends) {
        // A tier of zero weight adds nothing to the distribution and is skipped.
        if (w.weights[t] != 0) whole = sweep.ends(t, w.weights[t], scratch.get(), *part, stop_);
      } else {
        whole = sweep.pass(t, scratch.get(), w.exits[t], stop_);
      }
    }
    // A sweep broken off may leave values behind, and the next user of the buffer counts on zeros.
    if (!whole) std::fill_n(scratch.get(), (sweep.scratch_bytes() + 7) / 8, 0.0);
    lock.lock();
    w.free_scratch.push_back(std::move(scratch));
    if (part) w.free_parts.push_back(std::move(part));
    --w.working;
    cv_.notify_one();
    // Only the last task to come back goes on, when no thread is still sweeping this graph, so the
    // results it reads are complete.
    if (++w.finished < w.tasks || w.working) return;
    if (!whole || stop_) {
      finish(w);
      return;
    }
    if (!ends) {
      // Joining needs no lock: all tasks are handed out, so tier_task() passes this graph over
      // until `next` is reset.
      lock.unlock();
      w.job->answer = sweep.join(w.exits, w.weights);
      lock.lock();
      if (w.job->options.distribution) {
        w.next = w.finished = 0;
        w.phase = Phase::ends;
        cv_.notify_all();
        return;
      }
    } else {
      Distribution& total = w.job->answer.distribution;
      // Each slot summed its own part, which spared the sweeps any locking. The first part is
      // moved into the answer and the rest are added to it.
      total = std::move(*w.free_parts.back());
      w.free_parts.pop_back();
      for (const auto& more : w.free_parts) {
        for (std::size_t e = 0; e < 4; ++e) {
          for (std::size_t i = 0; i < total.width; ++i)
            total.by_ending[e][i] += more->by_ending[e][i];
        }
      }
    }
    finish(w);
  }

  Mutex mu_;
  // Workers and parked builds sleep on cv_; the calling thread in run() sleeps on done_cv_.
  CondVar cv_, done_cv_;
  std::vector<Work> works_;
  unsigned threads_;
  std::uint64_t limit_, used_ = 0, releases_ = 0;
  unsigned waiting_threads_ = 0;
  std::vector<Thread> workers_;
  bool closing_ = false;
  // Atomic because sweeps and build hooks read it without the lock.
  std::atomic<bool> stop_{false};
};

std::string size_words(double v, const char* unit) {
  char text[64];
  if (v < 1e6) {
    const auto whole = static_cast<unsigned long long>(std::llround(v));
    std::string digits = std::to_string(whole), grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i && (digits.size() - i) % 3 == 0) grouped += ',';
      grouped += digits[i];
    }
    return grouped + unit;
  }
  const char* scale = v < 1e9 ? " million" : " billion";
  const double x = v / (v < 1e9 ? 1e6 : 1e9);
  (void)std::snprintf(text, sizeof text, x < 10 ? "%.1f%s%s" : "%.0f%s%s", x, scale, unit);
  return text;
}

// Units are binary: 1.5 * 2^30 bytes read "1.5 GB" and 2^31 read "2 GB". Small amounts show as at
// least "1 MB", never as 0.
std::string bytes_words(double bytes) {
  char text[32];
  const double gb = bytes / (1 << 30);
  if (gb >= 1)
    (void)std::snprintf(text, sizeof text, gb < 10 && gb != std::floor(gb) ? "%.1f GB" : "%.0f GB",
                        gb);
  else
    (void)std::snprintf(text, sizeof text, "%.0f MB", std::max(1.0, bytes / (1 << 20)));
  return text;
}

}  // namespace

bool solve_all(std::vector<ExactJob>& jobs, unsigned threads, std::uint64_t memory,
               const std::function<bool()>& signalled) {
  if (jobs.empty()) return true;
  Pool pool(jobs, std::max(1u, threads), memory);
  return pool.run(signalled);
}

unsigned machine_threads() { return hardware_threads(); }

// With at_least set the build never finished, so there is no state count to quote, just the limit.
// Otherwise admit() has left the full count and the single-thread need in the job.
std::string refusal_words(const ExactJob& job, std::uint64_t memory) {
  const std::string limit = bytes_words(static_cast<double>(memory));
  if (job.at_least)
    return "more than the " + limit +
           " limit: the graph of its states outgrew it before it was whole";
  return "about " + size_words(static_cast<double>(job.states), " states") + ", " +
         bytes_words(static_cast<double>(job.bytes)) + ": beyond the " + limit + " limit";
}

}  // namespace zelvane::odds
