// Reading registry files of growing size: the cost per value stays the same from a
// thousand values to a hundred thousand.
#include "platform/registry/regfile.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A registry export of `values` values, a hundred to a key, with the program's key last.
std::string RegistryText(long values) {
    std::string text = "Windows Registry Editor Version 5.00\r\n";
    char line[160];
    for (long i = 0; i < values; ++i) {
        if (i % 100 == 0) {
            snprintf(line, sizeof line, "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Key%ld]\r\n",
                     i / 100);
            text += line;
        }
        if (i % 2)
            snprintf(line, sizeof line, "\"Value%ld\"=dword:%08lx\r\n", i, i);
        else
            snprintf(line, sizeof line, "\"Value%ld\"=\"some text %ld\"\r\n", i, i);
        text += line;
    }
    text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellmore\\tarnwick]\r\n"
            "\"OffSet\"=\"-2\"\r\n\"Team\"=dword:00000005\r\n\"Index\"=dword:00000006\r\n";
    return text;
}

void BM_ParseRegistryFile(benchmark::State& state) {
    std::string text = RegistryText(state.range(0));
    for (auto _ : state) {
        tw::registry::Document doc;
        benchmark::DoNotOptimize(tw::registry::Parse(text, &doc));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseRegistryFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// What start-up pays for the settings when the registry file has just changed: the file
// is read and parsed once, then the three values come from what was parsed.
void BM_ReadSettingsFromAFreshFile(benchmark::State& state) {
    char dir[] = "/tmp/tw-bench-reg-XXXXXX";
    mkdtemp(dir);
    std::string file = std::string(dir) + "/registry.reg";
    setenv("TARNWICK_REGISTRY", file.c_str(), 1);
    std::string text = RegistryText(state.range(0));
    long round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Other bytes each round, so nothing read before counts.
        std::ofstream(file, std::ios::binary) << text << "; round " << round++ << "\r\n";
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReadSettings());
    }
    state.SetComplexityN(state.range(0));
    unlink(file.c_str());
    rmdir(dir);
    unsetenv("TARNWICK_REGISTRY");
}
BENCHMARK(BM_ReadSettingsFromAFreshFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
