// The handheld's installer put the data files and the Install value on the device before the
// program first ran. A desktop package installs the program once for every user of the
// machine, so each user's own part of the install (the data directory, Install) is done here,
// at the user's first start, before WinMain looks for it. Start-up's refusal stays for what
// this cannot mend: no bundle beside the program, a registry file that cannot be read, an
// Install that names no usable folder.
//
// A package's upgrade cannot reach into its users' homes, so a later start does the one part
// of an install that a new version changes: the season file of the data directory set up for
// the user follows the bundle beside the program.
#include "app/app.h"
#include "platform/registry/registry.h"
#include "tools/install/setup.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

// ERROR_SUCCESS when an Install value is stored (usable or not: start-up tells), with its
// text in *install ("" for one too long to be a folder of ours), else the error of the
// look-up.
LONG LookUpInstall(std::string* install) {
    HKEY key;
    LONG error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProgramKey, 0, 0, &key);
    if (error != ERROR_SUCCESS)
        return error;
    WCHAR value[MAX_PATH + 1] = {};
    DWORD size = sizeof(value) - sizeof(WCHAR); // the last unit stays the terminator
    error = RegQueryValueExW(key, u"Install", nullptr, nullptr, (LPBYTE)value, &size);
    RegCloseKey(key);
    if (error == ERROR_MORE_DATA)
        return ERROR_SUCCESS;
    if (error == ERROR_SUCCESS)
        *install = NarrowUtf8(value);
    return error;
}

// Whether the folder beside the program holds a bundle to set up from.
bool IsBundle(const std::string& folder) {
    struct stat st;
    return !folder.empty() && stat((folder + "/Season.dat").c_str(), &st) == 0;
}

// The season of this version in the data directory set up for the user. A folder the user
// named in Install by hand is the user's own: it is never written.
void SeasonFollowsBundle(const std::string& install) {
    if (install.empty() || install != tw::setup::UserDataDirectory())
        return;
    std::string bundle = ProgramFilesFolder();
    if (!IsBundle(bundle))
        return;
    bool replaced = false;
    std::string why;
    if (!tw::setup::SeasonFollowsBundle(bundle, install, &replaced, &why))
        fprintf(stderr, "tarnwick: the season file of this version was not put in place: %s\n",
                why.c_str());
    else if (replaced)
        fprintf(stderr, "tarnwick: the season file of this version is now in %s (from %s)\n",
                install.c_str(), bundle.c_str());
}

} // namespace

void SetUpAtStart() {
    std::string install;
    LONG error = LookUpInstall(&install);
    if (error == ERROR_SUCCESS) {
        SeasonFollowsBundle(install);
        return;
    }
    if (error != ERROR_FILE_NOT_FOUND) {
        // A registry file that cannot be read is never written over.
        fprintf(stderr,
                "tarnwick: the registry file %s cannot be read (error %d); it is left as it is\n",
                tw::setup::RegistryFile().c_str(), (int)error);
        return;
    }
    std::string bundle = ProgramFilesFolder();
    if (!IsBundle(bundle)) {
        fprintf(stderr,
                "tarnwick: not set up for this user, and there is no bundled data in %s to set "
                "up from; run tarnwick-install PREFIX with the prefix Tarnwick is installed in\n",
                bundle.empty() ? "share/tarnwick beside the program" : bundle.c_str());
        return;
    }
    std::string data, why;
    if (!tw::setup::SetUpForUser(bundle, nullptr, &data, &why)) {
        fprintf(stderr, "tarnwick: cannot set up for this user: %s\n", why.c_str());
        return;
    }
    fprintf(stderr, "tarnwick: set up for this user: data directory %s (from %s), Install in %s\n",
            data.c_str(), bundle.c_str(), tw::setup::RegistryFile().c_str());
}
