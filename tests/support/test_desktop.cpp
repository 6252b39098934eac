// The desktop of ui tests and its manual clock.
#include "tests/support/test_desktop.h"
#include "platform/inet/inet.h"
#include "platform/locale/locale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

// Keeps the start as whole seconds plus milliseconds, so LocalTime can add the elapsed time and
// carry it into the seconds.
ManualClock::ManualClock(const SYSTEMTIME& start) {
    startSeconds_ = int64_t(DaysFromCivil(start.wYear, start.wMonth, start.wDay)) * 86400 +
                    start.wHour * 3600 + start.wMinute * 60 + start.wSecond;
    startMs_ = start.wMilliseconds;
}

void ManualClock::LocalTime(SYSTEMTIME* out) {
    if (!out)
        return;
    // Adding startMs_ first makes the milliseconds carry: a start at .900 with 200 ms elapsed
    // gives 1100, which is one more second and wMilliseconds 100.
    uint64_t ms = now_.load() + uint64_t(startMs_);
    int64_t secs = startSeconds_ + int64_t(ms / 1000);
    // Floor division keeps the time of day in range before 1970: secs -1 gives days -1 and rem
    // 86399, which is 23:59:59 of the previous day.
    int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    int64_t rem = secs - days * 86400;
    int y, m, d;
    CivilFromDays(long(days), &y, &m, &d);
    out->wYear = WORD(y);
    out->wMonth = WORD(m);
    out->wDay = WORD(d);
    out->wDayOfWeek = WORD(WeekdayOfDays(long(days)));
    out->wHour = WORD(rem / 3600);
    out->wMinute = WORD(rem / 60 % 60);
    out->wSecond = WORD(rem % 60);
    out->wMilliseconds = WORD(ms % 1000);
}

SYSTEMTIME TestDesktop::DefaultStart() {
    SYSTEMTIME st{};
    st.wYear = 2004;
    st.wMonth = 1;
    st.wDay = 15;
    st.wDayOfWeek = 4;
    st.wHour = 12;
    return st;
}

TestDesktop::TestDesktop(std::function<int()> body, const SYSTEMTIME& start) : clock_(start) {
    // The machine's site defaults (an installed package's /etc/xdg/tarnwick/registry.reg)
    // never reach the program under test, however the test was started.
    setenv("XDG_CONFIG_DIRS", "/nonexistent/tarnwick-site-config", 1);
    // The constructor waits on this promise, so the clock and hooks are installed on the UI thread
    // before any request can arrive; the wait also keeps the by-reference capture of started
    // valid.
    std::promise<void> started;
    auto ready = started.get_future();
    ui_ = std::thread([this, body = std::move(body), &started] {
        ResetWindowSystem();
        SetUiThread();
        SetClock(&clock_);
        SetDesktopHooks(&hooks_);
        SetInternetBusyHook(KeepDesktopAlive);
        started.set_value();
        int r = body ? body() : 0;
        result_.store(r);
        finished_.store(true);
        // Requests are still answered after body has returned, until the desktop ends.
        while (!stop_.load()) {
            MSG m;
            if (GetMessageW(&m, nullptr, 0, 0))
                DispatchMessageW(&m);
        }
        ResetWindowSystem();
        SetDesktopHooks(nullptr);
        SetClock(nullptr);
    });
    ready.wait();
}

TestDesktop::~TestDesktop() {
    // stop_ is set before the quit message is posted, so the pumping loop that wakes on that
    // message sees stop_ and ends. AbortModalLoops first ends any dialog loop that body is still
    // inside.
    stop_.store(true);
    RunOnUiThread([] {
        AbortModalLoops();
        PostQuitMessage(0);
    });
    if (ui_.joinable())
        ui_.join();
}

std::string TestDesktop::Request(const std::string& jsonLine) {
    // The promise is shared with the callback, so a reply that arrives after the 60-second wait
    // has given up still has a promise to set.
    auto promise = std::make_shared<std::promise<std::string>>();
    auto reply = promise->get_future();
    RunOnUiThread([promise, jsonLine] {
        HandleAutomationRequest(jsonLine,
                                [promise](const std::string& r) { promise->set_value(r); });
    });
    if (reply.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        return R"({"ok":false,"error":"no reply within 60 s"})";
    return reply.get();
}

nlohmann::json TestDesktop::Ask(const nlohmann::json& request) {
    return nlohmann::json::parse(Request(request.dump()));
}

nlohmann::json TestDesktop::AskOk(const nlohmann::json& request) {
    nlohmann::json reply = Ask(request);
    EXPECT_TRUE(reply.value("ok", false)) << request.dump() << " -> " << reply.dump();
    return reply;
}

bool TestDesktop::Idle(int timeoutMs) {
    std::string r = Request("{\"op\":\"idle\",\"timeout_ms\":" + std::to_string(timeoutMs) + "}");
    // A prefix test: the reply must begin with ok:true.
    return r.rfind("{\"ok\":true", 0) == 0;
}

void TestDesktop::Advance(uint64_t ms) {
    auto promise = std::make_shared<std::promise<std::string>>();
    auto reply = promise->get_future();
    RunOnUiThread([this, promise, ms] {
        // The target is computed on the UI thread, from the clock's time at the moment the step is
        // handled.
        RequestClockStep(clock_.NowMs() + ms,
                         [promise](const std::string& r) { promise->set_value(r); });
    });
    // Returns after 60 s even if no reply came, and does not fail the test.
    reply.wait_for(std::chrono::seconds(60));
}

void TestDesktop::RunOnUi(const std::function<void()>& fn) {
    auto promise = std::make_shared<std::promise<void>>();
    auto done = promise->get_future();
    // Capturing fn by reference holds because this call waits until fn has run.
    RunOnUiThread([promise, &fn] {
        fn();
        promise->set_value();
    });
    done.wait();
}
