// Whether a file is a standings or roster file that the readers can show: a downloaded
// body replaces the stored file only when it passes. The rules are the readers' own: the
// lines are read and split as they read and split them.
#include "data/data.h"

namespace {

// "Line N of the <kind> file <what>."
void LineProblem(WCHAR* problem, size_t cap, int line, LPCWSTR kind, LPCWSTR what) {
    WCHAR number[16];
    FormatDecimal(number, 16, line);
    WcsCopy(problem, cap, u"Line ");
    WcsAppend(problem, cap, number);
    WcsAppend(problem, cap, u" of the ");
    WcsAppend(problem, cap, kind);
    WcsAppend(problem, cap, u" file ");
    WcsAppend(problem, cap, what);
}

int Failed(FILE* file, WCHAR* problem, size_t cap, LPCWSTR text) {
    if (text) {
        WcsCopy(problem, cap, text);
    }
    fclose(file);
    return 0;
}

// A team field as the roster view reads it, when it is a plain number from 0 to 29.
int TeamNumber(LPCWSTR field) {
    int team = 0;
    int digits = 0;
    for (LPCWSTR p = field; *p; p++) {
        if (*p < u'0' || *p > u'9' || digits == 2) {
            return -1;
        }
        team = team * 10 + (*p - u'0');
        digits++;
    }
    return digits > 0 && team <= 29 ? team : -1;
}

} // namespace

int CheckStandingsFile(LPCWSTR path, WCHAR* problem, size_t cap) {
    FILE* file = _wfopen(path, u"r");
    if (!file) {
        WcsCopy(problem, cap, u"The standings file cannot be read.");
        return 0;
    }
    WCHAR line[1024];
    ReadDataLine(file, line, 1024);
    if (ferror(file)) {
        return Failed(file, problem, cap, u"The standings file cannot be read.");
    }
    WCHAR* context = nullptr;
    if (!WcsTok(line, u"\"", &context)) {
        return Failed(file, problem, cap,
                      feof(file) && line[0] == 0 ? u"The standings file is empty."
                                                 : u"The standings file has no title line.");
    }
    for (int team = 0; team < 30; team++) {
        if (feof(file)) {
            WCHAR number[16];
            FormatDecimal(number, 16, team);
            WcsCopy(problem, cap, u"The standings file has ");
            WcsAppend(problem, cap, number);
            WcsAppend(problem, cap, u" team lines, not 30.");
            return Failed(file, problem, cap, nullptr);
        }
        ReadDataLine(file, line, 1024);
        if (ferror(file)) {
            return Failed(file, problem, cap, u"The standings file cannot be read.");
        }
        LPCWSTR fields[5];
        SplitDataFields(line, fields, 5);
        WCHAR* nameContext = nullptr;
        if (!fields[4] || !WcsTok((WCHAR*)fields[0], u"\"", &nameContext)) {
            LineProblem(problem, cap, team + 2, u"standings", u"is no team line of five fields.");
            return Failed(file, problem, cap, nullptr);
        }
    }
    fclose(file);
    return 1;
}

int CheckRosterFile(LPCWSTR path, WCHAR* problem, size_t cap) {
    FILE* file = _wfopen(path, u"r");
    if (!file) {
        WcsCopy(problem, cap, u"The roster file cannot be read.");
        return 0;
    }
    int players = 0;
    int lastTeam = 0;
    for (int number = 1; !feof(file); number++) {
        WCHAR line[1024];
        ReadDataLine(file, line, 1024);
        if (ferror(file)) {
            return Failed(file, problem, cap, u"The roster file cannot be read.");
        }
        LPCWSTR fields[6];
        SplitDataFields(line, fields, 6);
        if (!fields[0]) {
            continue; // a blank line adds no player
        }
        if (!fields[5]) {
            LineProblem(problem, cap, number, u"roster", u"has fewer than six fields.");
            return Failed(file, problem, cap, nullptr);
        }
        int team = TeamNumber(fields[0]);
        if (team < 0) {
            LineProblem(problem, cap, number, u"roster", u"has no team from 0 to 29.");
            return Failed(file, problem, cap, nullptr);
        }
        // The roster view stops at the first line of a higher team.
        if (team < lastTeam) {
            LineProblem(problem, cap, number, u"roster", u"is out of team order.");
            return Failed(file, problem, cap, nullptr);
        }
        lastTeam = team;
        players++;
    }
    if (players == 0) {
        return Failed(file, problem, cap, u"The roster file has no player lines.");
    }
    fclose(file);
    return 1;
}
