// Start-up of the real program against the floor, a bare SDL2 + SDL_ttf program that draws
// one line of text on a window surface (bench/floor), both shown on the offscreen video
// driver and run from this process, one after the other, so that both meet the same load
// on the machine.
//
// The program's start-up runs from the moment its process is made until the start-up timer
// chain has run (the desktop socket's idle request answers only once no timer is left),
// less the chain's fixed 100 + 1 + 1 ms of timers; the floor's from the moment its process
// is made until it has exited. Processor time and peak resident size are the whole
// process's, as the kernel reports them when it ends.
#include "bench/program.h"
#include "tests/support/font_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kChainTimersMs = 102.0;

std::string BuildDir() {
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string dir = n > 0 ? std::string(self, n) : std::string(".");
    dir = dir.substr(0, dir.rfind('/')); // build/bench
    return dir;
}
std::string ProgramPath() {
    std::string bench = BuildDir();
    return bench.substr(0, bench.rfind('/')) + "/tarnwick";
}
std::string FloorPath() {
    return BuildDir() + "/tarnwick-floor";
}

using bench::Ask;

struct Run {
    bool ok = false;
    double wallMs = 0, cpuMs = 0, peakMiB = 0;
};

double CpuMs(const rusage& u) {
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A temporary registry that names the bundled data, and a socket path beside it.
struct Sandbox {
    std::string dir, registry, socket;
    Sandbox() {
        char pattern[] = "/tmp/tw-startup-XXXXXX";
        dir = mkdtemp(pattern);
        registry = dir + "/registry.reg";
        socket = dir + "/desktop.sock";
        std::ofstream out(registry);
        out << "Windows Registry Editor Version 5.00\n\n"
            << "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n"
            << "\"Install\"=\"" << TW_TEST_DATA << "\"\n";
    }
    ~Sandbox() {
        std::string command = "rm -rf '" + dir + "'";
        if (system(command.c_str()) != 0)
            perror("rm");
    }
};

Run RunProgram(const Sandbox& box, const std::string& program) {
    Run run;
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        setenv("TARNWICK_REGISTRY", box.registry.c_str(), 1);
        setenv("TARNWICK_DESKTOP", box.socket.c_str(), 1);
        // Its single-instance lock too, so a Tarnwick the user runs meanwhile is no obstacle.
        setenv("XDG_CONFIG_HOME", box.dir.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        execl(program.c_str(), program.c_str(), (char*)nullptr);
        _exit(127);
    }
    std::string reply;
    while (reply.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        reply = Ask(box.socket, "{\"op\":\"idle\",\"timeout_ms\":10000}", 20000);
        if (reply.empty()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    auto done = std::chrono::steady_clock::now();
    Ask(box.socket, "{\"op\":\"minimize\",\"window\":\"Tarnwick\"}", 5000);
    int status = 0;
    rusage usage = {};
    wait4(child, &status, 0, &usage);
    run.ok = reply.find("\"ok\":true") != std::string::npos ||
             reply.find("\"ok\": true") != std::string::npos;
    run.wallMs = std::chrono::duration<double, std::milli>(done - start).count() - kChainTimersMs;
    run.cpuMs = CpuMs(usage);
    run.peakMiB = usage.ru_maxrss / 1024.0;
    return run;
}

Run RunFloor(const std::string& font) {
    std::string floor = FloorPath();
    Run run;
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        execl(floor.c_str(), floor.c_str(), font.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    wait4(child, &status, 0, &usage);
    auto done = std::chrono::steady_clock::now();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.wallMs = std::chrono::duration<double, std::milli>(done - start).count();
    run.cpuMs = CpuMs(usage);
    run.peakMiB = usage.ru_maxrss / 1024.0;
    return run;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_StartUntilChainDone(benchmark::State& state) {
    Sandbox box;
    double peak = 0;
    for (auto _ : state) {
        Run run = RunProgram(box, ProgramPath());
        if (!run.ok) {
            state.SkipWithError(("no idle answer from " + ProgramPath()).c_str());
            break;
        }
        state.SetIterationTime(run.wallMs / 1000.0);
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_StartUntilChainDone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The programs measured against the floor: the one built beside this benchmark, or those
// that TARNWICK_BENCH_PROGRAMS names (paths separated by colons), so that two builds can be
// compared in one run.
std::vector<std::string> ProgramsToCompare() {
    std::vector<std::string> out;
    const char* list = getenv("TARNWICK_BENCH_PROGRAMS");
    std::string rest = list ? list : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string one = rest.substr(0, colon);
        if (!one.empty())
            out.push_back(one);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    if (out.empty())
        out.push_back(ProgramPath());
    return out;
}

// The floor and the programs in turns, each round starting one further along, so that
// each of them follows each other one equally often; each run starts after a pause in
// which the last one's exit has been wholly dealt with (the kernel frees a process's pages
// partly after it has gone, and charges that to whoever runs then). The medians of each
// and the programs' ratios to the floor (counters prefixed p0_, p1_, ... in the order the
// programs are named). The iteration time is the first program's.
void BM_StartAgainstFloor(benchmark::State& state) {
    Sandbox box;
    std::string font = FontFileFor("Liberation Sans"); // what the program draws its texts with
    std::vector<std::string> programs = ProgramsToCompare();
    struct Series {
        std::vector<double> wall, cpu, peak;
        void Add(const Run& r) {
            wall.push_back(r.wallMs);
            cpu.push_back(r.cpuMs);
            peak.push_back(r.peakMiB);
        }
    };
    Series floor;
    std::vector<Series> series(programs.size());
    const size_t members = programs.size() + 1; // the floor is member 0
    size_t round = 0;
    for (auto _ : state) {
        bool failed = false;
        for (size_t step = 0; step < members && !failed; step++) {
            size_t member = (round + step) % members;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (member == 0) {
                Run f = RunFloor(font);
                if (!f.ok) {
                    state.SkipWithError(("the floor failed: " + FloorPath() + " " + font).c_str());
                    failed = true;
                    break;
                }
                floor.Add(f);
                continue;
            }
            size_t k = member - 1;
            Run p = RunProgram(box, programs[k]);
            if (!p.ok) {
                state.SkipWithError(("no idle answer from " + programs[k]).c_str());
                failed = true;
                break;
            }
            if (k == 0)
                state.SetIterationTime(p.wallMs / 1000.0);
            series[k].Add(p);
        }
        if (failed)
            break;
        round++;
    }
    double fw = Median(floor.wall), fc = Median(floor.cpu), fp = Median(floor.peak);
    state.counters["floor_wall_ms"] = fw;
    state.counters["floor_cpu_ms"] = fc;
    state.counters["floor_peak_MiB"] = fp;
    for (size_t k = 0; k < programs.size(); k++) {
        std::string p = "p";
        p += std::to_string(k);
        p += '_';
        double w = Median(series[k].wall), c = Median(series[k].cpu), m = Median(series[k].peak);
        state.counters[p + "wall_ms"] = w;
        state.counters[p + "wall_ratio"] = w / std::max(1e-9, fw);
        state.counters[p + "cpu_ms"] = c;
        state.counters[p + "cpu_ratio"] = c / std::max(1e-9, fc);
        state.counters[p + "peak_MiB"] = m;
        state.counters[p + "peak_ratio"] = m / std::max(1e-9, fp);
    }
}
BENCHMARK(BM_StartAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace
