// Setting Tarnwick up for the user who runs it, as the handheld's installer did: the user's
// own data directory is seeded from the bundled data and recorded as Install under the
// program's key. tarnwick-install does it when asked (any prefix, a data server); the program
// does it at its first start, when no Install is stored and its bundle lies beside it.
#pragma once

#include <string>

namespace tw::setup {

// The user's own data directory, $XDG_DATA_HOME/tarnwick/data (~/.local/share/tarnwick/data),
// apart from everything an install writes, as Install records it; "" when the user has no
// home folder.
std::string UserDataDirectory();

// The registry file in use, for messages.
std::string RegistryFile();

// Seeds the user's data directory from the bundle folder (the season file follows the bundle;
// standings and rosters the user has are kept) and writes it as Install, and server as Server
// when it is not null; the user's other values are kept. True when done, with the data
// directory in *data; false with a sentence saying why in *error, the registry file unchanged.
bool SetUpForUser(const std::string& bundle, const std::string* server, std::string* data,
                  std::string* error);

// The season file belongs to the program's version: the one in the data directory is made the
// bundle's when it differs (a newer program brought another season), as an install does; the
// standings and rosters are not touched. True when it is the bundle's now, *replaced telling
// whether it was written; false with a sentence saying why in *error, the file as it was.
bool SeasonFollowsBundle(const std::string& bundle, const std::string& data, bool* replaced,
                         std::string* error);

} // namespace tw::setup
