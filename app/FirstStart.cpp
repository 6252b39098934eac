// The handheld's installer put the data files and the Install value on the device before the
// program first ran. A desktop package installs the program once for every user of the
// machine, so each user's own part of the install (the data directory, Install) is done here,
// at the user's first start, before WinMain looks for it. Start-up's refusal stays for what
// this cannot mend: no bundle beside the program, a registry file that cannot be read, an
// Install that names no usable folder.
#include "app/app.h"
#include "platform/registry/registry.h"
#include "tools/install/setup.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

// ERROR_SUCCESS when an Install value is stored (usable or not: start-up tells), else the
// error of the look-up.
LONG LookUpInstall() {
    HKEY key;
    LONG error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProgramKey, 0, 0, &key);
    if (error != ERROR_SUCCESS)
        return error;
    DWORD size = 0;
    error = RegQueryValueExW(key, u"Install", nullptr, nullptr, nullptr, &size);
    RegCloseKey(key);
    return error;
}

} // namespace

void SetUpOnFirstStart() {
    LONG error = LookUpInstall();
    if (error == ERROR_SUCCESS)
        return;
    if (error != ERROR_FILE_NOT_FOUND) {
        // A registry file that cannot be read is never written over.
        fprintf(stderr,
                "tarnwick: the registry file %s cannot be read (error %d); it is left as it is\n",
                tw::setup::RegistryFile().c_str(), (int)error);
        return;
    }
    std::string bundle = ProgramFilesFolder();
    struct stat st;
    if (bundle.empty() || stat((bundle + "/Season.dat").c_str(), &st) != 0) {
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
