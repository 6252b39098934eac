// HKEY_LOCAL_MACHINE & co. over one registry file. Every call reads the file afresh, so
// the installer and the program see each other's writes (the parsed text is kept while
// the file's bytes stay the same). The values set through one open key are written
// together when the key is closed or flushed: one atomic replacement of the whole file,
// under a lock, so a reader never sees some of them without the others.
//
// Under the user's file lies the machine's: the first tarnwick/registry.reg in
// $XDG_CONFIG_DIRS (/etc/xdg), where an administrator sets defaults for every user (a data
// server, say). It is only read: a value the user's file does not have is looked for there,
// every write and delete goes to the user's file, and Install, which names each user's own
// data folder, is never taken from it.
//
// Index of this file:
//  - Reading the file
//  - The site's defaults
//  - Replacing the file, under its lock
//  - Key handles and paths
//  - The registry calls
#include "platform/registry/registry.h"
#include "platform/registry/regfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#define ERROR_KEY_DELETED 1018L

using tw::registry::Document;
using tw::registry::Key;
using tw::registry::Value;

struct HKEY__ {
    std::u16string path;        // full path with its root
    std::vector<Value> pending; // set through this handle, not yet written
};

namespace {

std::mutex handlesLock;
std::set<HKEY> handles;

// ---- Reading the file ----------------------------------------------------------------

// "" when the user has no config folder: nothing is stored, nothing can be.
std::string FilePath() {
    const char* env = getenv("TARNWICK_REGISTRY");
    if (env && *env)
        return env;
    std::string folder = TarnwickFolder(UserFolder::Config);
    return folder.empty() ? folder : folder + "/registry.reg";
}

enum class Load { Ok, Missing, Corrupt, Unreadable };

Load ReadFile(const std::string& path, std::string* bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Load::Missing : Load::Unreadable;
    bytes->clear();
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return Load::Unreadable;
        }
        if (n == 0)
            break;
        bytes->append(buf, (size_t)n);
    }
    close(fd);
    return Load::Ok;
}

Load LoadDocument(const std::string& path, Document* doc) {
    std::string bytes;
    Load load = ReadFile(path, &bytes);
    if (load != Load::Ok)
        return load;
    return tw::registry::Parse(bytes, doc) ? Load::Ok : Load::Corrupt;
}

// Each layer's file as the last read found it: a read of the same bytes is not parsed again.
enum Layer { kUserLayer, kSiteLayer };
std::mutex cacheLock;
struct Cached {
    std::string path, bytes;
    std::shared_ptr<const Document> doc;
} cached[2];

Load LoadForReading(const std::string& path, std::shared_ptr<const Document>* doc,
                    Layer layer = kUserLayer) {
    std::string bytes;
    Load load = ReadFile(path, &bytes);
    if (load != Load::Ok)
        return load;
    std::lock_guard<std::mutex> guard(cacheLock);
    Cached& c = cached[layer];
    if (!c.doc || c.path != path || c.bytes != bytes) {
        auto parsed = std::make_shared<Document>();
        if (!tw::registry::Parse(bytes, parsed.get()))
            return Load::Corrupt;
        c.path = path;
        c.bytes.swap(bytes);
        c.doc = std::move(parsed);
    }
    *doc = c.doc;
    return Load::Ok;
}

LONG LoadError(Load load) {
    switch (load) {
        case Load::Ok: return ERROR_SUCCESS;
        case Load::Missing: return ERROR_FILE_NOT_FOUND;
        case Load::Corrupt: return ERROR_BADDB;
        case Load::Unreadable: return ERROR_CANTREAD;
    }
    return ERROR_CANTREAD;
}

const Key* FindStoredKey(const Document& doc, const std::u16string& path) {
    for (const Key& k : doc.keys)
        if (tw::registry::SameName(k.path, path))
            return &k;
    return nullptr;
}

// ---- The site's defaults -------------------------------------------------------------

// Values that are each user's own: a machine-wide one would point every user at one folder.
constexpr const char16_t* kUserOnlyValues[] = {u"Install"};

// The site's defaults file: the first tarnwick/registry.reg of the configuration folders
// that can be read. One that exists but cannot be read, or is no registry export, is skipped,
// and said so once on stderr. Null when there is none.
std::shared_ptr<const Document> SiteDefaults() {
    static std::set<std::string> reported; // under cacheLock
    for (const std::string& folder : SiteConfigFolders()) {
        std::string path = folder + "/tarnwick/registry.reg";
        std::shared_ptr<const Document> doc;
        Load load = LoadForReading(path, &doc, kSiteLayer);
        if (load == Load::Ok)
            return doc;
        if (load == Load::Missing)
            continue;
        std::string why = load == Load::Corrupt ? "it is not a registry export" : strerror(errno);
        std::lock_guard<std::mutex> guard(cacheLock);
        if (reported.insert(path + why).second) // once a process, for each file and reason
            fprintf(stderr, "%s: the site defaults file %s is skipped: %s\n",
                    program_invocation_short_name, path.c_str(), why.c_str());
    }
    return nullptr;
}

// The site's default for a value of the key at path; false when it has none to give.
// *siteHasKey tells whether the site's defaults hold the key at all.
bool SiteDefault(const std::u16string& path, const std::u16string& name, Value* found,
                 bool* siteHasKey) {
    std::shared_ptr<const Document> site = SiteDefaults();
    const Key* k = site ? FindStoredKey(*site, path) : nullptr;
    *siteHasKey = k != nullptr;
    if (!k)
        return false;
    for (const char16_t* own : kUserOnlyValues)
        if (tw::registry::SameName(name, own))
            return false;
    for (const Value& v : k->values) {
        if (tw::registry::SameName(v.name, name)) {
            *found = v;
            return true;
        }
    }
    return false;
}

// ---- Replacing the file, under its lock ----------------------------------------------

std::string DirName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A write that failed: errno keeps the system's reason for whoever reports it, and the
// code says whether the file may not be written at all.
LONG WriteError(int err) {
    errno = err;
    return err == EACCES || err == EPERM || err == EROFS ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
}

// A change to the file: the lock is held from reading it to replacing it, so changes of
// two processes never undo each other. The new text replaces the file whole, keeping its
// permissions; a file the user made read-only is never replaced (ERROR_ACCESS_DENIED).
class Change {
  public:
    Change() {
        path_ = FilePath();
        if (path_.empty()) {
            error_ = ERROR_CANTWRITE;
            return;
        }
        char resolved[PATH_MAX];
        struct stat st;
        if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
            realpath(path_.c_str(), resolved))
            path_ = resolved; // keep the link, change what it points to
        if (!MakeFolders(DirName(path_))) {
            error_ = WriteError(errno);
            return;
        }
        // Never through a link planted under the lock's name.
        lockFd_ = open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lockFd_ < 0) {
            error_ = WriteError(errno);
            return;
        }
        while (flock(lockFd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error_ = ERROR_LOCK_VIOLATION;
                return;
            }
        }
        // What a writer killed before its rename left beside the file goes first.
        RemoveStaleReplacements(path_);
        Load load = LoadDocument(path_, &doc_);
        if (load == Load::Missing)
            doc_ = Document{};
        else if (load != Load::Ok)
            error_ = LoadError(load); // a file we cannot read is never written over
    }
    ~Change() {
        if (lockFd_ >= 0)
            close(lockFd_); // closing releases the lock
    }
    LONG Error() const { return error_; }
    Document& Doc() { return doc_; }
    LONG Commit() {
        int err = ReplaceFileWhole(path_, tw::registry::Serialize(doc_), kKeepFileMode, true);
        return err ? WriteError(err) : ERROR_SUCCESS;
    }

  private:
    std::string path_;
    int lockFd_ = -1;
    LONG error_ = ERROR_SUCCESS;
    Document doc_;
};

// ---- Key handles and paths -----------------------------------------------------------

bool IsRoot(HKEY key) {
    return key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT;
}

// The full path of key + subKey; false for a handle that is not open or a bad name.
bool FullPath(HKEY key, LPCWSTR subKey, std::u16string* path, LONG* error) {
    if (key == HKEY_LOCAL_MACHINE) {
        *path = u"HKEY_LOCAL_MACHINE";
    } else if (key == HKEY_CURRENT_USER) {
        *path = u"HKEY_CURRENT_USER";
    } else if (key == HKEY_CLASSES_ROOT) {
        *path = u"HKEY_CLASSES_ROOT";
    } else {
        std::lock_guard<std::mutex> guard(handlesLock);
        if (!handles.count(key)) {
            *error = ERROR_INVALID_HANDLE;
            return false;
        }
        *path = key->path;
    }
    if (!subKey)
        return true;
    std::u16string part;
    for (LPCWSTR p = subKey;; ++p) {
        if (*p == u'\\' || *p == 0) {
            if (!part.empty())
                *path += u"\\" + part;
            part.clear();
            if (*p == 0)
                break;
        } else if (*p < 0x20) {
            *error = ERROR_INVALID_PARAMETER;
            return false;
        } else {
            part.push_back(*p);
        }
    }
    return true;
}

HKEY NewHandle(const std::u16string& path) {
    HKEY h = new HKEY__{path, {}};
    std::lock_guard<std::mutex> guard(handlesLock);
    handles.insert(h);
    return h;
}

// path with its leading parts spelled as the longest matching part of a stored key.
std::u16string SpelledAsStored(const Document& doc, const std::u16string& path) {
    size_t best = 0;
    const std::u16string* spelling = nullptr;
    for (const Key& k : doc.keys) {
        size_t n = std::min(k.path.size(), path.size());
        size_t i = 0, lastEnd = 0;
        while (i < n && tw::registry::SameName(k.path.substr(i, 1), path.substr(i, 1))) {
            ++i;
            if ((i == path.size() || path[i] == u'\\') &&
                (i == k.path.size() || k.path[i] == u'\\'))
                lastEnd = i;
        }
        if (lastEnd > best) {
            best = lastEnd;
            spelling = &k.path;
        }
    }
    if (!spelling)
        return path;
    return spelling->substr(0, best) + path.substr(best);
}

// Writes what was set through the key, in one replacement of the file.
LONG Flush(HKEY key) {
    std::vector<Value> pending;
    std::u16string path;
    {
        std::lock_guard<std::mutex> guard(handlesLock);
        if (!handles.count(key))
            return ERROR_INVALID_HANDLE;
        if (key->pending.empty())
            return ERROR_SUCCESS;
        pending = key->pending;
        path = key->path;
    }
    Change change;
    LONG result = change.Error();
    if (!result) {
        Key* k = tw::registry::FindKey(change.Doc(), path);
        bool changed = false;
        for (const Value& v : pending) {
            if (!k)
                break;
            if (Value* old = tw::registry::FindValue(*k, v.name)) {
                changed |= old->type != v.type || old->data != v.data;
                old->type = v.type;
                old->data = v.data;
            } else {
                k->values.push_back(v);
                changed = true;
            }
        }
        result = !k ? ERROR_KEY_DELETED : changed ? change.Commit() : ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> guard(handlesLock);
    // What was written, or can never be, is no longer pending; values set meanwhile by
    // another thread stay for the next flush.
    if (result == ERROR_SUCCESS || result == ERROR_KEY_DELETED)
        key->pending.erase(key->pending.begin(),
                           key->pending.begin() +
                               (long)std::min(pending.size(), key->pending.size()));
    return result;
}

bool ValueNameOk(LPCWSTR name) {
    for (LPCWSTR p = name; p && *p; ++p)
        if (*p < 0x20)
            return false;
    return true;
}

} // namespace

// ---- The registry calls --------------------------------------------------------------

size_t RegistryFilePath(char* dst, size_t cap) {
    std::string path = FilePath();
    if (!dst)
        return path.size();
    if (cap == 0)
        return 0;
    size_t n = std::min(path.size(), cap - 1);
    memcpy(dst, path.data(), n);
    dst[n] = 0;
    return n;
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::u16string path;
    LONG error = ERROR_SUCCESS;
    if (!FullPath(key, subKey, &path, &error))
        return error;
    if (IsRoot(key) && path.find(u'\\') == std::u16string::npos) {
        *result = key;
        return ERROR_SUCCESS;
    }
    std::shared_ptr<const Document> doc;
    Load load = LoadForReading(FilePath(), &doc);
    if (load != Load::Ok && load != Load::Missing)
        return LoadError(load);
    const Key* k = load == Load::Ok ? FindStoredKey(*doc, path) : nullptr;
    if (!k) { // a key only the site's defaults have
        doc = SiteDefaults();
        k = doc ? FindStoredKey(*doc, path) : nullptr;
    }
    if (!k)
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(k->path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY result,
                     LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::u16string path;
    LONG error = ERROR_SUCCESS;
    if (!FullPath(key, subKey, &path, &error))
        return error;
    if (IsRoot(key) && path.find(u'\\') == std::u16string::npos) {
        *result = key;
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    Change change;
    if (change.Error())
        return change.Error();
    Document& doc = change.Doc();
    if (Key* k = tw::registry::FindKey(doc, path)) {
        *result = NewHandle(k->path);
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    // The parts of the path that the file already holds keep the file's spelling, so a
    // key never gets a second section that differs only in letter case.
    path = SpelledAsStored(doc, path);
    // Every key on the way gets its own section, as in an export of the tree.
    for (size_t slash = path.find(u'\\'); slash != std::u16string::npos;
         slash = path.find(u'\\', slash + 1)) {
        std::u16string parent = path.substr(0, slash);
        if (parent.find(u'\\') != std::u16string::npos && !tw::registry::FindKey(doc, parent))
            doc.keys.push_back(Key{parent, {}, {}});
    }
    doc.keys.push_back(Key{path, {}, {}});
    if (LONG e = change.Commit())
        return e;
    *result = NewHandle(path);
    if (disposition)
        *disposition = REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    std::u16string path;
    LONG error = ERROR_SUCCESS;
    if (!FullPath(key, nullptr, &path, &error))
        return error;
    std::shared_ptr<const Document> doc;
    Load load = LoadForReading(FilePath(), &doc);
    if (load != Load::Ok && load != Load::Missing)
        return LoadError(load);
    const Key* k = load == Load::Ok ? FindStoredKey(*doc, path) : nullptr;
    std::u16string wanted = name ? std::u16string(name) : std::u16string();
    // A value set through this key and not yet written reads as it was set.
    Value found;
    bool have = false;
    if (!IsRoot(key)) {
        std::lock_guard<std::mutex> guard(handlesLock);
        for (const Value& v : key->pending) {
            if (tw::registry::SameName(v.name, wanted)) {
                found = v;
                have = true;
            }
        }
    }
    if (!have && k) {
        for (const Value& v : k->values) {
            if (tw::registry::SameName(v.name, wanted)) {
                found = v;
                have = true;
                break;
            }
        }
    }
    bool siteHasKey = false;
    if (!have)
        have = SiteDefault(path, wanted, &found, &siteHasKey);
    if (!have)
        return !k && !siteHasKey && !IsRoot(key) ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
    if (type)
        *type = found.type;
    DWORD needed = (DWORD)found.data.size();
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed)
        memcpy(data, found.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if ((!data && size) || !ValueNameOk(name))
        return ERROR_INVALID_PARAMETER;
    std::u16string path;
    LONG error = ERROR_SUCCESS;
    if (!FullPath(key, nullptr, &path, &error))
        return error;
    if (IsRoot(key))
        return ERROR_ACCESS_DENIED; // values live in keys below the roots
    // The file must be one we can write, and hold the key, when the value is set; it is
    // written with the key's other values when the key is closed or flushed.
    std::shared_ptr<const Document> doc;
    Load load = LoadForReading(FilePath(), &doc);
    if (load != Load::Ok && load != Load::Missing)
        return LoadError(load);
    if (load == Load::Missing || !FindStoredKey(*doc, path))
        return ERROR_KEY_DELETED;
    Value v{name ? std::u16string(name) : std::u16string(),
            type,
            std::vector<BYTE>(data, data + size),
            {}};
    std::lock_guard<std::mutex> guard(handlesLock);
    key->pending.push_back(std::move(v));
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    if (IsRoot(key))
        return ERROR_SUCCESS;
    return Flush(key);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
    std::u16string path;
    LONG error = ERROR_SUCCESS;
    if (!FullPath(key, nullptr, &path, &error))
        return error;
    if (!IsRoot(key)) {
        if (LONG e = Flush(key)) // what was set before goes first
            return e;
    }
    Change change;
    if (change.Error())
        return change.Error();
    Key* k = tw::registry::FindKey(change.Doc(), path);
    if (!k)
        return ERROR_FILE_NOT_FOUND;
    std::u16string wanted = name ? std::u16string(name) : std::u16string();
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (tw::registry::SameName(it->name, wanted)) {
            k->values.erase(it);
            return change.Commit();
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegCloseKey(HKEY key) {
    if (IsRoot(key))
        return ERROR_SUCCESS;
    LONG written = Flush(key);
    int reason = errno; // the failed write's, for whoever reports it
    std::lock_guard<std::mutex> guard(handlesLock);
    if (!handles.erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    errno = reason;
    return written;
}
