// What the three data-file readers share: reading one line, splitting it into fields, and
// reading a whole file of rows.
#include "data/data.h"

#include <cstring>

void ReadDataLine(FILE* file, WCHAR* wide, size_t cap) {
    char line[1024];
    memset(line, 0, sizeof(line));
    if (!fgets(line, sizeof(line), file)) {
        line[0] = 0;
    }
    size_t length = WidenHs(wide, cap, line);
    // The files are written with CRLF and read untranslated: neither character is
    // part of any value.
    if (length > 0 && wide[length - 1] == u'\n') {
        wide[--length] = 0;
    }
    if (length > 0 && wide[length - 1] == u'\r') {
        wide[--length] = 0;
    }
}

void SplitDataFields(WCHAR* line, LPCWSTR* fields, int count) {
    WCHAR* context = nullptr;
    for (int i = 0; i < count; i++) {
        fields[i] = WcsTok(i == 0 ? line : nullptr, u",", &context);
        if (!fields[i]) {
            for (int rest = i + 1; rest < count; rest++) {
                fields[rest] = nullptr;
            }
            return;
        }
    }
}

int ReadDataRows(HWND dialog, LPCWSTR path, int count, DataRowProc row) {
    FILE* file = _wfopen(path, u"r");
    if (!file) {
        return 0;
    }
    if (feof(file)) {
        fclose(file);
        return 1;
    }
    for (;;) {
        Sleep(0);
        WCHAR line[1024];
        ReadDataLine(file, line, 1024);
        if (ferror(file)) {
            fclose(file);
            return 0;
        }
        LPCWSTR fields[MaxDataFields];
        SplitDataFields(line, fields, count);
        row(dialog, fields);
        if (feof(file)) {
            fclose(file);
            return 1;
        }
    }
}
