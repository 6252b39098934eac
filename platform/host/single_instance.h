// One copy of the program per user and desktop. The copy that runs holds a lock on a file
// in its runtime folder for its whole life, and answers at the desktop socket beside it.
// A start that finds the lock taken is a second start: it only hands over to that copy.
#pragma once

#include <string>
#include <vector>

namespace tw::host {

// Makes the folder (0700) if it is missing. One of our default folders (ours) must be a
// real folder of this user, private to it; an explicit one need only exist.
bool EnsureFolder(const std::string& dir, bool ours, std::string* error);

enum class InstanceRole {
    kFirst,  // this process is the copy that runs: it holds the lock
    kSecond, // another copy holds it and answers at socketPath
    kNone,   // no folder could be used (the reason is in the error text)
};

struct InstanceLock {
    InstanceRole role = InstanceRole::kNone;
    int fd = -1;            // the held lock (kFirst)
    std::string socketPath; // where the running copy answers
    long runningPid = 0;    // kSecond: the running copy's process, 0 when not known
};

// Takes the lock (the socket's path with ".instance") in the first folder of SocketPaths()
// that can be used. Each folder passed
// over (one that belongs to another user, one that cannot be written) adds one line to
// notes.
InstanceLock TakeInstanceLock(std::vector<std::string>* notes, std::string* error);
void ReleaseInstanceLock(InstanceLock* lock);

} // namespace tw::host
