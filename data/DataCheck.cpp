// Whether a file is a whole standings or roster file that the readers can show: a
// downloaded body replaces the stored file only when it passes. The rules are the readers'
// own (the lines are read and split as they read and split them), and a few more that tell
// a whole file from one cut short: it ends with a line end, a roster names every team, and
// nothing but blank lines follows the standings' 30 team lines.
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

// "<start><number><end>"
void NumberProblem(WCHAR* problem, size_t cap, LPCWSTR start, long number, LPCWSTR end) {
    WCHAR digits[16];
    FormatDecimal(digits, 16, number);
    WcsCopy(problem, cap, start);
    WcsAppend(problem, cap, digits);
    WcsAppend(problem, cap, end);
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

// Whether the file's last byte is a line feed: a body cut short mostly ends inside a line.
int EndsWithLineEnd(FILE* file) {
    if (fseek(file, -1, SEEK_END) != 0) {
        return 0;
    }
    return fgetc(file) == '\n';
}

} // namespace

int CheckStandingsFile(FILE* file, WCHAR* problem, size_t cap) {
    rewind(file);
    WCHAR line[1024];
    ReadDataLine(file, line, 1024);
    if (ferror(file)) {
        WcsCopy(problem, cap, u"The standings file cannot be read.");
        return 0;
    }
    WCHAR* context = nullptr;
    if (!WcsTok(line, u"\"", &context)) {
        WcsCopy(problem, cap,
                feof(file) && line[0] == 0 ? u"The standings file is empty."
                                           : u"The standings file has no title line.");
        return 0;
    }
    for (int team = 0; team < 30; team++) {
        if (feof(file)) {
            NumberProblem(problem, cap, u"The standings file has ", team, u" team lines, not 30.");
            return 0;
        }
        ReadDataLine(file, line, 1024);
        if (ferror(file)) {
            WcsCopy(problem, cap, u"The standings file cannot be read.");
            return 0;
        }
        LPCWSTR fields[5];
        SplitDataFields(line, fields, 5);
        WCHAR* nameContext = nullptr;
        if (!fields[4] || !WcsTok((WCHAR*)fields[0], u"\"", &nameContext)) {
            // The reader would show a row of empty cells: the file ended before this line.
            if (feof(file) && line[0] == 0) {
                NumberProblem(problem, cap, u"The standings file has ", team,
                              u" team lines, not 30.");
            } else {
                LineProblem(problem, cap, team + 2, u"standings",
                            u"is no team line of five fields.");
            }
            return 0;
        }
    }
    // After the 30 team lines, which the reader never goes past, only blank lines: anything
    // else is a 31st team or a page that is not this file.
    int number = 32;
    for (int c; (c = fgetc(file)) != EOF;) {
        if (c == '\n') {
            number++;
        } else if (c != '\r' && c != ' ' && c != '\t') {
            LineProblem(problem, cap, number, u"standings", u"follows its 30 team lines.");
            return 0;
        }
    }
    if (ferror(file)) {
        WcsCopy(problem, cap, u"The standings file cannot be read.");
        return 0;
    }
    if (!EndsWithLineEnd(file)) {
        WcsCopy(problem, cap, u"The standings file ends inside a line.");
        return 0;
    }
    return 1;
}

int CheckRosterFile(FILE* file, WCHAR* problem, size_t cap) {
    rewind(file);
    int players = 0;
    int lastTeam = 0;
    bool named[30] = {};
    for (int number = 1; !feof(file); number++) {
        WCHAR line[1024];
        ReadDataLine(file, line, 1024);
        if (ferror(file)) {
            WcsCopy(problem, cap, u"The roster file cannot be read.");
            return 0;
        }
        LPCWSTR fields[6];
        SplitDataFields(line, fields, 6);
        if (!fields[0]) {
            continue; // a blank line adds no player
        }
        if (!fields[5]) {
            LineProblem(problem, cap, number, u"roster", u"has fewer than six fields.");
            return 0;
        }
        int team = TeamNumber(fields[0]);
        if (team < 0) {
            LineProblem(problem, cap, number, u"roster", u"has no team from 0 to 29.");
            return 0;
        }
        // The roster view stops at the first line of a higher team.
        if (team < lastTeam) {
            LineProblem(problem, cap, number, u"roster", u"is out of team order.");
            return 0;
        }
        lastTeam = team;
        named[team] = true;
        players++;
    }
    if (players == 0) {
        WcsCopy(problem, cap, u"The roster file has no player lines.");
        return 0;
    }
    if (!EndsWithLineEnd(file)) {
        WcsCopy(problem, cap, u"The roster file ends inside a line.");
        return 0;
    }
    for (int team = 0; team < 30; team++) {
        if (!named[team]) {
            NumberProblem(problem, cap, u"The roster file has no players of team ", team, u".");
            return 0;
        }
    }
    return 1;
}
