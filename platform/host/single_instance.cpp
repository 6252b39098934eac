#include "platform/host/single_instance.h"

#include "platform/host/desktop_socket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw::host {

namespace {

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string LockPathOf(const std::string& socketPath) {
    return socketPath + ".instance";
}

// The process named in a lock file, 0 when it names none.
long PidIn(int fd) {
    char text[32] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? pid : 0;
}

// Whether a copy holds the lock of this socket (its lock file exists and is locked).
bool HeldByAnother(const std::string& socketPath, long* pid) {
    int fd = open(LockPathOf(socketPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (held)
        *pid = PidIn(fd);
    close(fd);
    return held;
}

} // namespace

bool EnsureFolder(const std::string& dir, bool ours, std::string* error) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = Errno("cannot make " + dir);
        return false;
    }
    struct stat st {};
    if ((ours ? lstat(dir.c_str(), &st) : stat(dir.c_str(), &st)) != 0) {
        *error = Errno("cannot read " + dir);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = dir + " is not a folder";
        return false;
    }
    if (!ours)
        return true;
    if (st.st_uid != geteuid()) {
        *error = dir + " belongs to another user";
        return false;
    }
    if ((st.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0) {
        *error = Errno("cannot make " + dir + " private");
        return false;
    }
    return true;
}

InstanceLock TakeInstanceLock(std::vector<std::string>* notes, std::string* error) {
    InstanceLock lock;
    const char* explicitPath = std::getenv("TARNWICK_DESKTOP");
    bool ours = !(explicitPath && *explicitPath);
    std::vector<std::string> paths = SocketPaths();
    std::string lastReason = "no folder for the desktop socket";
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        std::string dir = FolderOf(path), why;
        if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
            why = "the socket path " + path + " is too long";
        } else {
            // The fallback folder's parent (~/.cache) may not exist yet in a fresh home.
            if (i > 0)
                mkdir(FolderOf(dir).c_str(), 0700);
            if (EnsureFolder(dir, ours, &why)) {
                std::string lockPath = LockPathOf(path);
                int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
                if (fd < 0) {
                    why = Errno("cannot open " + lockPath);
                } else if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    lock.role = InstanceRole::kFirst;
                    lock.fd = fd;
                    lock.socketPath = path;
                    break;
                } else if (errno == EWOULDBLOCK) {
                    lock.role = InstanceRole::kSecond;
                    lock.socketPath = path;
                    lock.runningPid = PidIn(fd);
                    close(fd);
                    return lock;
                } else {
                    why = Errno("cannot lock " + lockPath);
                    close(fd);
                }
            }
        }
        lastReason = why;
        if (notes)
            notes->push_back("not using " + dir + ": " + why);
    }
    if (lock.role != InstanceRole::kFirst) {
        *error = lastReason;
        return lock;
    }
    // A copy that had to fall back to a later folder may be running while this one found
    // an earlier folder usable again: that copy is the running one.
    for (size_t i = 0; i < paths.size(); ++i) {
        long pid = 0;
        if (paths[i] != lock.socketPath && HeldByAnother(paths[i], &pid)) {
            ReleaseInstanceLock(&lock);
            lock.role = InstanceRole::kSecond;
            lock.socketPath = paths[i];
            lock.runningPid = pid;
            return lock;
        }
    }
    // The process that runs, for a second start to name: written over the last one's and
    // then cut to its length, so that a second start never reads an empty file, and the
    // file system has no emptied file to write out at once (as ext4 does for a file cut
    // to nothing, expecting it to be replaced).
    std::string pid = std::to_string(getpid()) + "\n";
    if (pwrite(lock.fd, pid.data(), pid.size(), 0) == ssize_t(pid.size()))
        (void)!ftruncate(lock.fd, off_t(pid.size()));
    return lock;
}

void ReleaseInstanceLock(InstanceLock* lock) {
    if (lock->fd >= 0)
        close(lock->fd); // the lock goes with the last descriptor of its file
    lock->fd = -1;
    lock->role = InstanceRole::kNone;
}

} // namespace tw::host
