// The three user settings and their place in the registry.
#include "settings/settings.h"
#include "platform/registry/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int HourOffset = 0;
int FavoriteTeam = 0;
int ZoneIndex = 11; // "GMT-5 Eastern US", offset 0

int ReadSettings() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProgramKey, 0, 0, &key) != ERROR_SUCCESS) {
        return 0;
    }

    WCHAR offset[256];
    DWORD size = sizeof(offset);
    if (RegQueryValueExW(key, u"OffSet", nullptr, nullptr, (LPBYTE)offset, &size) !=
        ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }
    // A stored text need not carry its terminator: end it after what was read.
    DWORD length = size / sizeof(WCHAR);
    offset[length < 256 ? length : 255] = 0;
    HourOffset = _wtol(offset);

    DWORD team = 0;
    size = sizeof(team);
    if (RegQueryValueExW(key, u"Team", nullptr, nullptr, (LPBYTE)&team, &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }
    FavoriteTeam = (int)team;

    DWORD zone = 0;
    size = sizeof(zone);
    if (RegQueryValueExW(key, u"Index", nullptr, nullptr, (LPBYTE)&zone, &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }
    ZoneIndex = (int)zone;

    RegCloseKey(key);
    return 1;
}

namespace {

// A save that fails shows nothing, as on the handheld; one line on the error output names
// the file and says why, for whoever reads it. reason: errno right after the failed call.
void SaveFailed(LONG error, int reason) {
    char path[1024];
    RegistryFilePath(path, sizeof(path));
    fprintf(stderr, "tarnwick: the settings were not saved in %s: %s\n", path,
            error == ERROR_BADDB ? "it is not a registry file that can be read" : strerror(reason));
}

} // namespace

void WriteSettings() {
    HKEY key;
    DWORD disposition;
    LONG error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProgramKey, 0, nullptr, 0, 0, nullptr, &key,
                                 &disposition);
    if (error != ERROR_SUCCESS) {
        SaveFailed(error, errno);
        return;
    }

    WCHAR offset[16];
    FormatDecimal(offset, 16, HourOffset);
    DWORD size = (DWORD)((WcsLen(offset) + 1) * sizeof(WCHAR));
    error = RegSetValueExW(key, u"OffSet", 0, REG_SZ, (const BYTE*)offset, size);
    if (error != ERROR_SUCCESS) {
        SaveFailed(error, errno);
        RegCloseKey(key);
        return;
    }

    DWORD zone = (DWORD)ZoneIndex;
    error = RegSetValueExW(key, u"Index", 0, REG_DWORD, (const BYTE*)&zone, sizeof(zone));
    if (error != ERROR_SUCCESS) {
        SaveFailed(error, errno);
        RegCloseKey(key); // what was set before is written
        return;
    }

    DWORD team = (DWORD)FavoriteTeam;
    error = RegSetValueExW(key, u"Team", 0, REG_DWORD, (const BYTE*)&team, sizeof(team));
    int reason = errno;
    // The values go into the file together as the key is closed.
    LONG written = RegCloseKey(key);
    if (error != ERROR_SUCCESS) {
        SaveFailed(error, reason);
    } else if (written != ERROR_SUCCESS) {
        SaveFailed(written, errno);
    }
}
