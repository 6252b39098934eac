// The idle scheduler: automation requests that wait for the desktop to be idle ("idle"), or
// for the clock to reach a time (a test's clock step), answered from the message loop's Wait.
#include "platform/host/idle_scheduler.h"

#include "platform/host/host.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

using nlohmann::json;

namespace {

struct IdleRequest {
    bool step;        // a clock step: idle at untilMs, timers or not
    uint64_t untilMs; // the step's target, or the idle request's deadline
    std::function<void(const std::string&)> reply;
};
std::vector<IdleRequest>& IdleRequests() {
    static auto* v = new std::vector<IdleRequest>;
    return *v;
}

} // namespace

void RequestIdle(uint64_t deadlineMs, std::function<void(const std::string&)> reply) {
    IdleRequests().push_back(IdleRequest{false, deadlineMs, std::move(reply)});
    WakeUiLoop();
}

void RequestClockStep(uint64_t untilMs, std::function<void(const std::string&)> reply) {
    IdleRequests().push_back(IdleRequest{true, untilMs, std::move(reply)});
    WakeUiLoop();
}

bool ServeIdleRequests(uint64_t nextTimerDue, uint64_t* wakeAtMs) {
    *wakeAtMs = UINT64_MAX;
    auto& list = IdleRequests();
    if (list.empty())
        return false;
    uint64_t now = CurrentClock()->NowMs();
    bool acted = false;
    std::vector<IdleRequest> done;
    std::vector<std::string> replies;
    for (size_t i = 0; i < list.size();) {
        IdleRequest& r = list[i];
        std::string out;
        if (!r.step && nextTimerDue == UINT64_MAX)
            out = json{{"ok", true}}.dump();
        else if (r.step && now >= r.untilMs)
            out = json{{"ok", true}}.dump();
        else if (!r.step && now >= r.untilMs)
            out = json{{"ok", false}, {"error", "not idle: a timer is still set"}}.dump();
        if (out.empty()) {
            ++i;
            continue;
        }
        done.push_back(std::move(r));
        replies.push_back(out);
        list.erase(list.begin() + long(i));
    }
    for (size_t i = 0; i < done.size(); ++i) {
        if (done[i].reply)
            done[i].reply(replies[i]);
        acted = true;
    }
    if (list.empty())
        return acted;
    uint64_t target = nextTimerDue;
    for (auto& r : list)
        target = std::min(target, r.untilMs);
    if (Clock* clock = CurrentClock(); !clock->MovesByItself()) {
        if (target > now && target != UINT64_MAX) {
            clock->MoveTo(target);
            return true;
        }
        return acted;
    }
    *wakeAtMs = target;
    return acted;
}
