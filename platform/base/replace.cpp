// Deleting a file by its UTF-16 name, and replacing a file whole.
//
// The new bytes of a file go to a file without a name (O_TMPFILE) in the same folder, so
// that nothing of it is seen until it is whole; it is then linked in under a name of its
// own beside the file and renamed over it in one step (a name cannot be linked over an
// existing one). Where the folder's file system makes no file without a name it is named
// from the start. A named file is locked by its writer, so a later run can tell what a
// killed writer left from what a live one is writing.
#include "platform/base/base.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string native(LPCWSTR path) {
    size_t n = PathToNative(nullptr, 0, path);
    std::string out(n + 1, '\0');
    out.resize(PathToNative(out.data(), out.size(), path));
    return out;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a new file takes beside the file it replaces: "<path>.new-" and six letters or
// digits.
const char kReplacementMark[] = ".new-";
constexpr size_t kMarkLetters = 6;

std::string CandidateName(const std::string& path) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t seed = uint64_t(getpid()) * 0x9E3779B97F4A7C15ull ^ uint64_t(time(nullptr));
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    seed = (seed ^ uint64_t(now.tv_nsec)) * 6364136223846793005ull + 1442695040888963407ull;
    std::string name = path + kReplacementMark;
    uint64_t bits = seed;
    for (size_t k = 0; k < kMarkLetters; ++k) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        name.push_back(kLetters[(bits >> 33) % 62]);
    }
    return name;
}

// Whether the user made the file at path read-only: none of its write bits set (which
// holds even for root, who may write anything), or not one this user may write. 0 when it
// may be replaced (also when there is none), else the errno that says why not.
int ReadOnly(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return 0;
    if ((st.st_mode & 0222) == 0)
        return EACCES;
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? EROFS : EACCES;
    return 0;
}

// Flushes a folder's entries to the disk.
void SyncFolder(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// A new named file beside path, locked: made, locked, and still the file of that name
// (RemoveStaleReplacements may have taken it between the first two steps).
int OpenNamed(const std::string& path, std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = CandidateName(path);
        int fd = open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        struct stat mine, named;
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &mine) == 0 && lstat(name->c_str(), &named) == 0 &&
            mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
            return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Gives the unnamed file fd a name beside path (through /proc, as a process without
// privileges can). It is locked already, so it is never taken for a dead writer's.
bool NameUnnamed(int fd, const std::string& path, std::string* name) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = CandidateName(path);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

int Abandon(FileReplacement* r, int err) {
    if (!r->named.empty())
        unlink(r->named.c_str()); // still ours: the lock is held until the close below
    if (r->stream)
        fclose(r->stream);
    r->stream = nullptr;
    r->named.clear();
    return err;
}

} // namespace

BOOL DeleteFileW(LPCWSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (unlink(native(path).c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

int BeginFileReplacement(const std::string& path, FileReplacement* r) {
    r->stream = nullptr;
    r->path = path;
    r->named.clear();
    if (int err = ReadOnly(path))
        return err;
    std::string dir = FolderOf(path);
    // The mode asks for what any new file of the user gets; the umask takes its part.
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (flock(fd, LOCK_EX) != 0 || access(self.c_str(), F_OK) != 0) {
            close(fd); // no way to name it later: a named file from the start
            fd = -1;
            errno = EOPNOTSUPP;
        }
    }
    if (fd < 0) {
        // A file system without unnamed files says so in one of these ways; anything else
        // (a missing folder, one the user may not write) is the answer.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
        fd = OpenNamed(path, &r->named);
        if (fd < 0) {
            int err = errno;
            r->named.clear();
            return err;
        }
    }
    r->stream = fdopen(fd, "w+b");
    if (!r->stream) {
        int err = errno;
        close(fd);
        if (!r->named.empty())
            unlink(r->named.c_str());
        r->named.clear();
        return err;
    }
    return 0;
}

int CommitFileReplacement(FileReplacement* r, int mode, bool durable) {
    if (!r->stream)
        return EBADF;
    if (fflush(r->stream) != 0)
        return Abandon(r, errno);
    // The file may have been made read-only while the new one was written.
    if (int err = ReadOnly(r->path))
        return Abandon(r, err);
    int fd = fileno(r->stream);
    if (mode == kKeepFileMode) {
        struct stat old;
        if (stat(r->path.c_str(), &old) == 0) {
            // The group first: changing it may clear the set-id bits that the mode restores.
            (void)!fchown(fd, (uid_t)-1, old.st_gid); // only where the user is a member
            if (fchmod(fd, old.st_mode & 07777) != 0)
                return Abandon(r, errno);
        }
    } else if (fchmod(fd, mode_t(mode)) != 0) {
        return Abandon(r, errno);
    }
    if (durable && fsync(fd) != 0)
        return Abandon(r, errno);
    if (r->named.empty() && !NameUnnamed(fd, r->path, &r->named)) {
        int err = errno;
        r->named.clear();
        return Abandon(r, err);
    }
    if (rename(r->named.c_str(), r->path.c_str()) != 0)
        return Abandon(r, errno);
    r->named.clear(); // the name is the file's now: nothing beside it to remove
    // The bytes were flushed (and synced, where asked) before the rename: the close loses
    // nothing of them, whatever it says.
    fclose(r->stream);
    r->stream = nullptr;
    if (durable)
        SyncFolder(FolderOf(r->path));
    return 0;
}

void AbandonFileReplacement(FileReplacement* r) {
    Abandon(r, 0);
}

int ReplaceFileWhole(const std::string& path, std::string_view bytes, int mode, bool durable,
                     bool* notStarted) {
    if (notStarted)
        *notStarted = false;
    FileReplacement r;
    if (int err = BeginFileReplacement(path, &r)) {
        if (notStarted)
            *notStarted = true;
        return err;
    }
    if (fwrite(bytes.data(), 1, bytes.size(), r.stream) != bytes.size()) {
        int err = errno ? errno : EIO;
        return Abandon(&r, err);
    }
    return CommitFileReplacement(&r, mode, durable);
}

void RemoveStaleReplacements(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + kReplacementMark;
    DIR* d = opendir(FolderOf(path).c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() != prefix.size() + kMarkLetters || name.compare(0, prefix.size(), prefix))
            continue;
        // Only a file whose lock nobody holds: its writer is gone. (A link or anything else
        // under such a name is not ours.)
        int fd = openat(dirfd(d), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat mine, named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &mine) == 0 && S_ISREG(mine.st_mode) &&
            fstatat(dirfd(d), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
            unlinkat(dirfd(d), name.c_str(), 0);
        close(fd);
    }
    closedir(d);
}
