// fontconfig's answers for the faces the program asks for, kept between runs. Reading
// fontconfig's configuration costs more than everything else start-up does with fonts, and
// the answer for the two or three faces the program uses rarely changes; so each answer is
// written to $XDG_CACHE_HOME/tarnwick/fonts (else ~/.cache/tarnwick/fonts) and used again
// while the font file is the same (its size and modification time) and while fontconfig's
// configuration and cache folders are as they were when it was asked. Anything else, a
// missing or unreadable file included, means asking fontconfig again.
#include "platform/gdi/gdi_internal.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::gdi {
namespace {

constexpr const char* kHeader = "tarnwick-font-answers 1";

std::string AnswersPath() {
    std::string folder = TarnwickFolder(UserFolder::Cache);
    return folder.empty() ? "" : folder + "/fonts";
}

std::string Stat(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return "-";
    return std::to_string(st.st_size) + "." + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// What fontconfig's answers depend on: its configuration files and the font caches that
// fc-cache rewrites when fonts come or go, and the variables that point it elsewhere.
std::string ConfigurationStamp() {
    std::string stamp;
    for (const char* var : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
        const char* v = getenv(var);
        stamp += std::string(v ? v : "") + "|";
    }
    std::string config = UserFolderPath(UserFolder::Config);
    std::string cache = UserFolderPath(UserFolder::Cache);
    for (const std::string& path :
         {std::string("/etc/fonts"), std::string("/etc/fonts/fonts.conf"),
          std::string("/etc/fonts/conf.d"), std::string("/var/cache/fontconfig"),
          config.empty() ? "" : config + "/fontconfig",
          config.empty() ? "" : config + "/fontconfig/conf.d",
          cache.empty() ? "" : cache + "/fontconfig"})
        stamp += Stat(path) + "|";
    for (char& c : stamp)
        if (c == '\t' || c == '\n')
            c = ' ';
    return stamp;
}

struct Kept {
    FontFileMatch match;
    std::string fileStat;
};

struct Answers {
    bool loaded = false;
    std::string stamp;
    std::map<std::string, Kept> byKey;
};

Answers& Load() {
    static Answers a;
    if (a.loaded)
        return a;
    a.loaded = true;
    a.stamp = ConfigurationStamp();
    std::ifstream in(AnswersPath());
    std::string line;
    if (!std::getline(in, line) || line != kHeader || !std::getline(in, line) || line != a.stamp)
        return a; // none kept, or kept under another configuration
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, file, index, bold, italic, fileStat;
        if (!std::getline(fields, key, '\t') || !std::getline(fields, file, '\t') ||
            !std::getline(fields, index, '\t') || !std::getline(fields, bold, '\t') ||
            !std::getline(fields, italic, '\t') || !std::getline(fields, fileStat))
            continue;
        Kept k;
        k.match.file = file;
        k.match.index = std::atoi(index.c_str());
        k.match.bold = bold == "1";
        k.match.italic = italic == "1";
        k.fileStat = fileStat;
        a.byKey[key] = k;
    }
    return a;
}

// Rewrites the whole file through a temporary one beside it, so that a reader finds the
// old answers or the new ones, never a part.
void Save(const Answers& a) {
    std::string path = AnswersPath();
    if (path.empty())
        return;
    std::string dir = path.substr(0, path.rfind('/'));
    mkdir(dir.substr(0, dir.rfind('/')).c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    std::string text = std::string(kHeader) + "\n" + a.stamp + "\n";
    for (const auto& [key, k] : a.byKey)
        text += key + "\t" + k.match.file + "\t" + std::to_string(k.match.index) + "\t" +
                (k.match.bold ? "1" : "0") + "\t" + (k.match.italic ? "1" : "0") + "\t" +
                k.fileStat + "\n";
    // Only a cache: readable by the user alone, and not worth waiting for the disk.
    ReplaceFileWhole(path, text, 0600, false);
}

} // namespace

bool KeptFontAnswer(const std::string& key, FontFileMatch* out) {
    Answers& a = Load();
    auto it = a.byKey.find(key);
    if (it == a.byKey.end() || it->second.match.file.empty() ||
        Stat(it->second.match.file) != it->second.fileStat)
        return false;
    *out = it->second.match;
    return true;
}

void KeepFontAnswer(const std::string& key, const FontFileMatch& match) {
    if (match.file.empty() || key.find_first_of("\t\n") != std::string::npos ||
        match.file.find_first_of("\t\n") != std::string::npos)
        return;
    Answers& a = Load();
    Kept k{match, Stat(match.file)};
    a.byKey[key] = k;
    Save(a);
}

} // namespace tw::gdi
