// Deleting and renaming files by their UTF-16 names, and replacing a file whole.
#include "platform/base/base.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string native(LPCWSTR path) {
    size_t n = PathToNative(nullptr, 0, path);
    std::string out(n + 1, '\0');
    out.resize(PathToNative(out.data(), out.size(), path));
    return out;
}

// Flushes what the system holds of a file (or a folder's entries) to the disk.
bool SyncPath(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    int err = errno;
    close(fd);
    errno = err;
    return ok;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
    if (!existing || !newName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string from = native(existing);
    std::string to = native(newName);
    struct stat st;
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(to.c_str(), &st) == 0) {
        SetLastError(ErrorFromErrno(EEXIST));
        return FALSE;
    }
    if ((flags & MOVEFILE_WRITE_THROUGH) && !SyncPath(from, O_RDONLY)) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // The new name lives in the folder's entries.
    if ((flags & MOVEFILE_WRITE_THROUGH) && !SyncPath(FolderOf(to), O_RDONLY | O_DIRECTORY)) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL ReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR, DWORD, LPVOID, LPVOID) {
    if (!replaced || !replacement) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string to = native(replaced);
    std::string from = native(replacement);
    struct stat old;
    if (stat(to.c_str(), &old) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // The group first: changing it may clear the set-id bits that the mode then restores.
    if (old.st_gid != (gid_t)-1)
        (void)fchown(fd, (uid_t)-1, old.st_gid); // only possible where the user is a member
    bool ok = fchmod(fd, old.st_mode & 07777) == 0 && fsync(fd) == 0;
    int err = errno;
    close(fd);
    if (!ok) {
        SetLastError(ErrorFromErrno(err));
        return FALSE;
    }
    return MoveFileExW(replacement, replaced, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// ---- Replacing a file whole ------------------------------------------------------------

namespace {

// The name a file being written takes beside path just before its rename.
const char kReplacementMark[] = ".new-";

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Gives the unnamed file fd the name "<path>.new-XXXXXX" (six letters or digits not yet
// taken). Through /proc, as a process without privileges can.
bool NameUnnamed(int fd, const std::string& path, std::string* name) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    uint64_t seed = uint64_t(getpid()) * 0x9E3779B97F4A7C15ull ^ uint64_t(time(nullptr)) ^
                    uint64_t(reinterpret_cast<uintptr_t>(name));
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = path + kReplacementMark;
        for (int k = 0; k < 6; ++k) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            name->push_back(kLetters[(seed >> 33) % 62]);
        }
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

int ReplaceFileWhole(const std::string& path, std::string_view bytes, unsigned mode, bool durable,
                     bool* notStarted) {
    if (notStarted)
        *notStarted = false;
    std::string dir = FolderOf(path);
    std::string temp;
    // First as a file without a name, so that a writer killed halfway leaves nothing; where
    // the file system or /proc does not allow that, as "<path>.new-XXXXXX" from the start.
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    bool named = false;
    int err = 0;
    if (fd >= 0) {
        bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && (!durable || fsync(fd) == 0);
        err = errno;
        named = ok && NameUnnamed(fd, path, &temp);
        if (close(fd) != 0 && named) {
            err = errno;
            unlink(temp.c_str());
            return err;
        }
        if (!ok)
            return err ? err : EIO;
    }
    if (!named) {
        temp = path + kReplacementMark + "XXXXXX";
        fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            if (notStarted)
                *notStarted = true;
            return errno;
        }
        bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && (!durable || fsync(fd) == 0);
        err = ok ? 0 : errno;
        if (close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        if (!ok) {
            unlink(temp.c_str());
            return err ? err : EIO;
        }
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        unlink(temp.c_str());
        return err;
    }
    if (durable)
        SyncPath(dir, O_RDONLY | O_DIRECTORY);
    return 0;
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
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            unlinkat(dirfd(d), name.c_str(), 0);
    }
    closedir(d);
}
