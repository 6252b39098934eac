// The desktop of ui tests and its manual clock.
#include "tests/support/test_desktop.h"
#include "platform/inet/inet.h"

#include <chrono>
#include <future>
#include <memory>

namespace {

// Days since 1 January 1970 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp + (mp < 10 ? 3 : -9);
    *y = int(yy + (*m <= 2));
}

} // namespace

ManualClock::ManualClock(const SYSTEMTIME& start) {
    startSeconds_ = DaysFromCivil(start.wYear, start.wMonth, start.wDay) * 86400 +
                    start.wHour * 3600 + start.wMinute * 60 + start.wSecond;
    startMs_ = start.wMilliseconds;
}

void ManualClock::LocalTime(SYSTEMTIME* out) {
    if (!out)
        return;
    uint64_t ms = now_.load() + uint64_t(startMs_);
    int64_t secs = startSeconds_ + int64_t(ms / 1000);
    int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    int64_t rem = secs - days * 86400;
    int y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    out->wYear = WORD(y);
    out->wMonth = WORD(m);
    out->wDay = WORD(d);
    out->wDayOfWeek = WORD(((days % 7) + 11) % 7); // 1 January 1970 was a Thursday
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
    stop_.store(true);
    RunOnUiThread([] {
        AbortModalLoops();
        PostQuitMessage(0);
    });
    if (ui_.joinable())
        ui_.join();
}

std::string TestDesktop::Request(const std::string& jsonLine) {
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

bool TestDesktop::Idle(int timeoutMs) {
    std::string r = Request("{\"op\":\"idle\",\"timeout_ms\":" + std::to_string(timeoutMs) + "}");
    return r.rfind("{\"ok\":true", 0) == 0;
}

void TestDesktop::Advance(uint64_t ms) {
    auto promise = std::make_shared<std::promise<std::string>>();
    auto reply = promise->get_future();
    RunOnUiThread([this, promise, ms] {
        RequestClockStep(clock_.NowMs() + ms,
                         [promise](const std::string& r) { promise->set_value(r); });
    });
    reply.wait_for(std::chrono::seconds(60));
}

void TestDesktop::RunOnUi(const std::function<void()>& fn) {
    auto promise = std::make_shared<std::promise<void>>();
    auto done = promise->get_future();
    RunOnUiThread([promise, &fn] {
        fn();
        promise->set_value();
    });
    done.wait();
}
