// The three data-file loads of start-up over the bundled files, together and one by one,
// each beside a raw pass over the same file (one fgets and one sscanf per line, nothing
// kept): what a load costs above reading its file.
#include "data/data.h"
#include "tests/support/loader_window.h"
#include "tests/support/text.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const char* const kStandings = TW_TEST_DATA "/Standings.dat";
const char* const kRoster = TW_TEST_DATA "/Roster.dat";
const char* const kSeason = TW_TEST_DATA "/Season.dat";

// The season lists only grow; the window empties them once per run.
void EmptySeasonLists(HWND window) {
    SendDlgItemMessageW(window, IDC_SEASON_TABLE, LVM_DELETEALLITEMS, 0, 0);
    SendDlgItemMessageW(window, IDC_SEASON_LIST, LVM_DELETEALLITEMS, 0, 0);
}

void BM_LoadBundledFiles(benchmark::State& state) {
    HWND window = loaders::MakeLoaderWindow();
    std::u16string standings = Wide(kStandings);
    std::u16string roster = Wide(kRoster);
    std::u16string season = Wide(kSeason);
    for (auto _ : state) {
        LoadStandings(window, standings.c_str());
        LoadRosterTable(window, roster.c_str());
        LoadSeason(window, season.c_str());
        state.PauseTiming();
        EmptySeasonLists(window);
        state.ResumeTiming();
    }
    DestroyWindow(window);
}
BENCHMARK(BM_LoadBundledFiles)->Unit(benchmark::kMillisecond);

// Arg: 0 standings, 1 roster, 2 season.
void BM_Load(benchmark::State& state) {
    HWND window = loaders::MakeLoaderWindow();
    const char* const files[] = {kStandings, kRoster, kSeason};
    std::u16string path = Wide(files[state.range(0)]);
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: LoadStandings(window, path.c_str()); break;
            case 1: LoadRosterTable(window, path.c_str()); break;
            default:
                LoadSeason(window, path.c_str());
                state.PauseTiming();
                EmptySeasonLists(window);
                state.ResumeTiming();
                break;
        }
    }
    DestroyWindow(window);
}
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same files read raw: every line scanned into its numbers and texts, nothing kept.
void BM_RawPass(benchmark::State& state) {
    const char* const files[] = {kStandings, kRoster, kSeason};
    const char* path = files[state.range(0)];
    long fields = 0;
    for (auto _ : state) {
        FILE* f = std::fopen(path, "rb");
        if (!f) {
            state.SkipWithError("cannot open the bundled file");
            break;
        }
        char line[1024];
        while (std::fgets(line, sizeof line, f)) {
            unsigned short mo, d, y, h, mi;
            int a = 0, b = 0, c = 0, e = 0;
            char t1[256], t2[256], t3[256];
            switch (state.range(0)) {
                case 0:
                    fields += std::sscanf(line, "%255[^,],%d,%d,%d,%d", t1, &a, &b, &c, &e);
                    break;
                case 1:
                    fields += std::sscanf(line, "%d,%d,%255[^,],%255[^,],%255[^,],%d", &a, &b, t1,
                                          t2, t3, &c);
                    break;
                default:
                    fields += std::sscanf(line, "%hu/%hu/%hu %hu:%hu,%d,%d", &mo, &d, &y, &h, &mi,
                                          &a, &b);
                    break;
            }
        }
        std::fclose(f);
    }
    benchmark::DoNotOptimize(fields);
}
BENCHMARK(BM_RawPass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
