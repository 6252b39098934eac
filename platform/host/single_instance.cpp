#include "platform/host/single_instance.h"

#include "platform/base/base.h"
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

// What the running copy wrote for a second start: its process id and the socket's path, a
// line each.
void ReadNotice(const std::string& path, InstanceLock* lock) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    char text[sizeof(sockaddr_un{}.sun_path) + 64] = {};
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return;
    std::string all(text, size_t(n));
    size_t eol = all.find('\n');
    size_t end = eol == std::string::npos ? std::string::npos : all.find('\n', eol + 1);
    if (end == std::string::npos)
        return; // not (yet) both lines
    long pid = std::strtol(all.c_str(), nullptr, 10);
    lock->runningPid = pid > 0 ? pid : 0;
    lock->socketPath = all.substr(eol + 1, end - eol - 1);
}

// The first of SocketPaths() whose folder can be used; "" when none can.
std::string PickSocketPath(std::vector<std::string>* notes) {
    const char* explicitPath = std::getenv("TARNWICK_DESKTOP");
    bool ours = !(explicitPath && *explicitPath);
    std::vector<std::string> paths = SocketPaths();
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        std::string dir = FolderOf(path), why;
        if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
            why = "the socket path " + path + " is too long";
        } else {
            // The fallback folder's parent (~/.cache) may not exist yet in a fresh home.
            if (i > 0)
                mkdir(FolderOf(dir).c_str(), 0700);
            if (EnsureFolder(dir, ours, &why))
                return path;
        }
        if (notes)
            notes->push_back("not using " + dir + ": " + why);
    }
    return "";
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
    // A folder we cannot write takes no socket: a later one may.
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        *error = Errno("cannot write in " + dir);
        return false;
    }
    return true;
}

InstanceLock TakeInstanceLock(std::vector<std::string>* notes, std::string* error) {
    InstanceLock lock;
    std::string config = TarnwickFolder(UserFolder::Config);
    if (config.empty()) {
        *error = "there is no home folder to keep the lock in";
        return lock;
    }
    MakeFolders(config);
    int fd = open(config.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = Errno("cannot open " + config);
        return lock;
    }
    int taken = flock(fd, LOCK_EX | LOCK_NB);
    if (taken != 0 && errno != EWOULDBLOCK) {
        // A file system that locks no folders (NFS takes a lock only on what is open for
        // writing): a file in it then, which is never replaced nor removed.
        close(fd);
        std::string file = config + "/instance.lock";
        fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            *error = Errno("cannot open " + file);
            return lock;
        }
        taken = flock(fd, LOCK_EX | LOCK_NB);
        if (taken != 0 && errno != EWOULDBLOCK) {
            *error = Errno("cannot lock " + file);
            close(fd);
            return lock;
        }
    }
    std::string notice = config + "/instance";
    if (taken != 0) {
        close(fd);
        lock.role = InstanceRole::kSecond;
        ReadNotice(notice, &lock);
        if (lock.socketPath.empty())
            lock.socketPath = SocketPath(); // where a copy of our set-up would answer
        return lock;
    }
    lock.role = InstanceRole::kFirst;
    lock.fd = fd;
    lock.socketPath = PickSocketPath(notes);
    // For a second start, whatever its runtime folder: the copy that runs and where it
    // answers. Written whole, so that it is never read half.
    std::string text = std::to_string(getpid()) + "\n" + lock.socketPath + "\n";
    if (ReplaceFileWhole(notice, text, 0600, false) == 0)
        lock.noticePath = notice;
    return lock;
}

void ReleaseInstanceLock(InstanceLock* lock) {
    // The notice goes while the lock is still held: it never takes the next copy's with it.
    if (!lock->noticePath.empty())
        unlink(lock->noticePath.c_str());
    lock->noticePath.clear();
    if (lock->fd >= 0)
        close(lock->fd); // the lock goes with the last descriptor of its file
    lock->fd = -1;
    lock->role = InstanceRole::kNone;
}

} // namespace tw::host
