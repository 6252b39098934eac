// The desktop of ui tests: a clock that moves only when told, and a desktop that runs a
// dialog or the program's WinMain on a UI thread of its own, driven by automation requests.
#pragma once

#include "platform/host/host.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Time that moves only when told: ui tests advance it instead of sleeping.
class ManualClock : public Clock {
  public:
    // The local date and time at the clock's start (its NowMs() starts at 0).
    explicit ManualClock(const SYSTEMTIME& start);
    uint64_t NowMs() override { return now_.load(); }
    void LocalTime(SYSTEMTIME* out) override;
    bool MovesByItself() override { return false; }
    void MoveTo(uint64_t ms) override { now_.store(ms); }
    void Advance(uint64_t ms) { now_.fetch_add(ms); }

  private:
    std::atomic<uint64_t> now_{0};
    int64_t startSeconds_; // the start as seconds since 1970 in local time
    int startMs_;
};

// A desktop for ui tests: a UI thread of its own runs body (a test's dialog, or the
// program's WinMain) under a ManualClock; the test thread talks to it with the automation
// requests. The window system starts over for each TestDesktop; one exists at a time.
class TestDesktop {
  public:
    static SYSTEMTIME DefaultStart(); // 15 January 2004, 12:00
    explicit TestDesktop(std::function<int()> body, const SYSTEMTIME& start = DefaultStart());
    ~TestDesktop(); // ends every loop still running and joins the UI thread
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Sends one request and waits for its reply (a reply of ok:false after 60 s).
    std::string Request(const std::string& jsonLine);
    // The same, the request as a JSON value and the reply parsed.
    nlohmann::json Ask(const nlohmann::json& request);
    // As Ask, for a request that must succeed: a reply without ok:true fails the test (which
    // goes on) and names the request and the reply.
    nlohmann::json AskOk(const nlohmann::json& request);
    // The "idle" request: true once nothing is queued, nothing to paint and no timer set
    // (the manual clock is moved to each due timer on the way).
    bool Idle(int timeoutMs = 10000);
    // Moves the manual clock on by ms, firing the timers due up to then in due order, and
    // waits until the desktop is idle at that time.
    void Advance(uint64_t ms);
    // Runs fn on the UI thread and waits for it.
    void RunOnUi(const std::function<void()>& fn);
    ManualClock& Clock() { return clock_; }
    // Whether body has returned, and what it returned.
    bool Finished() const { return finished_.load(); }
    int Result() const { return result_.load(); }

  private:
    ManualClock clock_;
    HeadlessDesktop hooks_;
    std::thread ui_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> result_{0};
};
