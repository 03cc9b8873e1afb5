#include "tests/support/fake_clock.h"

#include <ctime>

namespace testsupport {

FakeClock::FakeClock(std::chrono::system_clock::time_point start) : now_(start) {}

std::chrono::system_clock::time_point FakeClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::chrono::steady_clock::time_point FakeClock::Monotonic() const {
  std::lock_guard lock(mutex_);
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ticks_));
}

uint32_t FakeClock::TickCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<uint32_t>(ticks_);
}

void FakeClock::Sleep(std::chrono::milliseconds duration) { Advance(duration); }

void FakeClock::Advance(std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex_);
  now_ += duration;
  ticks_ += static_cast<uint64_t>(duration.count());
}

void FakeClock::Set(std::chrono::system_clock::time_point now) {
  std::lock_guard lock(mutex_);
  now_ = now;
}

void FakeClock::StepWall(std::chrono::milliseconds step) {
  std::lock_guard lock(mutex_);
  now_ += step;
}

std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace testsupport
