// The few thread primitives the solver's pool needs. Windows builds made
// with a compiler whose standard library has no threads (MinGW's win32
// model) get them from the system; elsewhere they are the standard ones.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace zelvane::odds {

#if defined(_WIN32)

class Mutex {
 public:
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
  // The condition variable needs the raw lock, because sleeping releases it and waking takes it
  // again.
  SRWLOCK* native() { return &lock_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

// The mutex held for a scope, let go and taken again inside it.
class Held {
 public:
  explicit Held(Mutex& m) : m_(m) { m_.lock(); }
  ~Held() {
    // A scope left between unlock() and lock() no longer owns the mutex, and releasing it a second
    // time would be an error.
    if (owns_) m_.unlock();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  void lock() {
    m_.lock();
    owns_ = true;
  }
  void unlock() {
    owns_ = false;
    m_.unlock();
  }
  Mutex& mutex() { return m_; }

 private:
  Mutex& m_;
  bool owns_ = true;
};

// The caller must own the Held when it waits. The wait drops the mutex while asleep and retakes it
// before returning, so owns_ stays true throughout. Waking may be spurious, so the condition has
// to be tested again afterwards.
class CondVar {
 public:
  void wait(Held& held) { SleepConditionVariableSRW(&cv_, held.mutex().native(), INFINITE, 0); }
  void wait_for(Held& held, std::chrono::milliseconds ms) {
    // A timeout and a wake look the same to the caller, since the result is dropped.
    SleepConditionVariableSRW(&cv_, held.mutex().native(), static_cast<DWORD>(ms.count()), 0);
  }
  void notify_one() { WakeConditionVariable(&cv_); }
  void notify_all() { WakeAllConditionVariable(&cv_); }

 private:
  CONDITION_VARIABLE cv_ = CONDITION_VARIABLE_INIT;
};

class Thread {
 public:
  // The callable lives on the heap so that it outlasts this frame. Ownership passes to start()
  // once the thread exists; if creation fails, `owned` still frees it.
  explicit Thread(std::function<void()> body) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    handle_ = CreateThread(nullptr, 0, &Thread::start, owned.get(), 0, nullptr);
    if (!handle_) throw std::runtime_error("no thread");
    owned.release();
  }
  // Emptying the source leaves one owner to close the handle, also when a vector of threads grows
  // and moves its elements.
  Thread(Thread&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Thread(const Thread&) = delete;
  ~Thread() {
    if (handle_) CloseHandle(handle_);
  }
  bool joinable() const { return handle_ != nullptr; }
  // Needs a live handle. Clearing it afterwards makes joinable() false and keeps the destructor
  // from closing it twice.
  void join() {
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  static DWORD WINAPI start(void* p) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(p));
    (*body)();
    return 0;
  }
  HANDLE handle_ = nullptr;
};

inline unsigned hardware_threads() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<unsigned>(info.dwNumberOfProcessors);
}

#else

using Mutex = std::mutex;

class Held {
 public:
  explicit Held(Mutex& m) : lock_(m) {}
  void lock() { lock_.lock(); }
  void unlock() { lock_.unlock(); }
  std::unique_lock<std::mutex>& native() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

class CondVar {
 public:
  void wait(Held& held) { cv_.wait(held.native()); }
  void wait_for(Held& held, std::chrono::milliseconds ms) { cv_.wait_for(held.native(), ms); }
  void notify_one() { cv_.notify_one(); }
  void notify_all() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

using Thread = std::thread;

// The standard allows 0 here when the count is unknown; solve_all() raises its thread count to at
// least 1.
inline unsigned hardware_threads() { return std::thread::hardware_concurrency(); }

#endif

}  // namespace zelvane::odds
