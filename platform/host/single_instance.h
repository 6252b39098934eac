// One copy of the program per user. The copy that runs holds a lock on the user's config
// folder for its whole life (flock on the folder itself, which no start of this user can
// miss whatever its runtime folder, and no removal of a file in it can undo), and answers
// at the desktop socket, whose path it writes beside the lock. A start that finds the lock
// taken is a second start: it only hands over to that copy.
#pragma once

#include <string>
#include <vector>

namespace tw::host {

// Makes the folder (0700) if it is missing. One of our default folders (ours) must be a
// real folder of this user, private to it; an explicit one need only exist.
bool EnsureFolder(const std::string& dir, bool ours, std::string* error);

enum class InstanceRole {
    kFirst,  // this process is the copy that runs: it holds the lock
    kSecond, // another copy holds it (and answers at socketPath, where it said so)
    kNone,   // the lock could not be taken (the reason is in the error text)
};

struct InstanceLock {
    InstanceRole role = InstanceRole::kNone;
    int fd = -1;            // the held lock (kFirst)
    std::string socketPath; // where the running copy answers; kFirst: "" when no folder
                            // for the socket could be used
    long runningPid = 0;    // kSecond: the running copy's process, 0 when not known
    std::string noticePath; // kFirst: the file that tells a second start the two above
};

// Takes the lock on $XDG_CONFIG_HOME/tarnwick (~/.config/tarnwick), made if missing. As the
// first copy it also picks the socket's path: the first of SocketPaths() whose folder can be
// used (each one passed over, another user's or one that cannot be written, adds one line to
// notes), and writes it, with its process id, to "instance" in that folder. A second start
// reads them from there (or, when that file is gone, takes the first of its own
// SocketPaths()).
InstanceLock TakeInstanceLock(std::vector<std::string>* notes, std::string* error);
void ReleaseInstanceLock(InstanceLock* lock);

} // namespace tw::host
