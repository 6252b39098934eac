// The desktop socket under a long run of automation requests: 20,000 requests to the real
// program on the offscreen driver, ten on each of 2,000 connections, reading windows and
// controls as a test does. Reports the program's resident size after the first 1,000
// requests and at the end; the run is bounded, so the difference is what a longer run
// would keep adding.
#include "bench/program.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRequests = 20000;
constexpr int kPerConnection = 10;
constexpr int kFirst = 1000;

// The resident size of a process, in kilobytes (0 when it cannot be read).
long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// kPerConnection requests, one after the other, on one connection; false when one is not
// answered with ok.
bool AskMany(const std::string& socket, int first) {
    static const char* const kRequestsCycle[] = {
        R"({"op":"windows"})",
        R"({"op":"controls","window":"Tarnwick"})",
        R"({"op":"find","title":"Tarnwick"})",
        R"({"op":"cursor"})",
        R"({"op":"cells","window":"Tarnwick","id":1005})",
    };
    std::string error;
    int fd = tw::host::Connect(socket, &error);
    if (fd < 0)
        return false;
    tw::host::LineReader reader(fd);
    bool ok = true;
    for (int i = 0; ok && i < kPerConnection; ++i) {
        std::string line;
        ok = tw::host::WriteAll(fd, std::string(kRequestsCycle[(first + i) % 5]) + "\n") &&
             reader.Read(&line, 1 << 20, 10000) == tw::host::LineReader::kLine &&
             line.find("\"ok\":true") != std::string::npos;
    }
    close(fd);
    return ok;
}

void BM_AutomationSoak(benchmark::State& state) {
    char pattern[] = "/tmp/tw-soak-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string registry = dir + "/registry.reg";
    std::string socket = dir + "/desktop.sock";
    {
        std::ofstream out(registry);
        out << "Windows Registry Editor Version 5.00\n\n"
            << "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n"
            << "\"Install\"=\"" << TW_TEST_DATA << "\"\n";
    }
    std::string program = bench::ProgramPath();
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            setenv("TARNWICK_REGISTRY", registry.c_str(), 1);
            setenv("TARNWICK_DESKTOP", socket.c_str(), 1);
            // Its single-instance lock too, so a Tarnwick the user runs meanwhile is no
            // obstacle.
            setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            execl(program.c_str(), program.c_str(), (char*)nullptr);
            _exit(127);
        }
        std::string reply;
        auto start = std::chrono::steady_clock::now();
        while (reply.empty() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            reply = bench::Ask(socket, R"({"op":"idle","timeout_ms":10000})", 20000);
            if (reply.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        long afterFirst = 0, atEnd = 0;
        bool ok = !reply.empty();
        for (int sent = 0; ok && sent < kRequests; sent += kPerConnection) {
            ok = AskMany(socket, sent);
            if (sent + kPerConnection == kFirst)
                afterFirst = ResidentKb(child);
        }
        atEnd = ResidentKb(child);
        bench::Ask(socket, R"({"op":"command","window":"Tarnwick","id":1})", 5000);
        int status = 0;
        waitpid(child, &status, 0);
        if (!ok) {
            state.SkipWithError(("a request to " + program + " was not answered").c_str());
            break;
        }
        state.counters["rss_after_1000_kB"] = double(afterFirst);
        state.counters["rss_after_20000_kB"] = double(atEnd);
        state.counters["growth_kB"] = double(atEnd - afterFirst);
    }
    std::string command = "rm -rf '" + dir + "'";
    if (system(command.c_str()) != 0)
        state.SkipWithError("cannot remove the temporary folder");
}
BENCHMARK(BM_AutomationSoak)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
