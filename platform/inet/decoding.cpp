// Undoing gzip and deflate with zlib's inflate, found with dlopen as libcurl is: zlib is on
// every system that has libcurl (libcurl itself needs it), and a run that never downloads
// never loads it.
#include "platform/inet/decoding.h"

#include <zlib.h>

#include <dlfcn.h>

#include <cctype>
#include <mutex>

namespace tw::inet {

namespace {

struct Zlib {
    int (*inflateInit2_)(z_streamp stream, int windowBits, const char* version, int size);
    int (*inflate)(z_streamp stream, int flush);
    int (*inflateEnd)(z_streamp stream);
    int (*inflateReset)(z_streamp stream);
};

Zlib gZlib{};
const Zlib* gLoaded = nullptr;
std::string gWhy;

template <class Fn> bool Find(void* library, const char* name, Fn** slot) {
    *slot = reinterpret_cast<Fn*>(dlsym(library, name));
    if (!*slot)
        gWhy = std::string("libz.so.1 has no ") + name;
    return *slot != nullptr;
}

const Zlib* LoadZlib(std::string* why) {
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* error = dlerror();
            gWhy = error ? error : "libz.so.1 could not be loaded";
            return;
        }
        Zlib z{};
        if (Find(library, "inflateInit2_", &z.inflateInit2_) &&
            Find(library, "inflate", &z.inflate) && Find(library, "inflateEnd", &z.inflateEnd) &&
            Find(library, "inflateReset", &z.inflateReset)) {
            gZlib = z;
            gLoaded = &gZlib; // stays loaded for the rest of the run
        } else {
            dlclose(library);
        }
    });
    if (!gLoaded && why)
        *why = gWhy;
    return gLoaded;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

struct ZlibStream {
    z_stream stream{};
};

BodyDecoder::~BodyDecoder() {
    if (z_) {
        gLoaded->inflateEnd(&z_->stream);
        delete z_;
    }
}

bool BodyDecoder::Init(int windowBits) {
    if (z_)
        gLoaded->inflateEnd(&z_->stream);
    else
        z_ = new ZlibStream;
    z_->stream = z_stream{};
    return gLoaded->inflateInit2_(&z_->stream, windowBits, ZLIB_VERSION, int(sizeof(z_stream))) ==
           Z_OK;
}

bool BodyDecoder::Start(const std::string& encoding, std::string* why) {
    std::string name = Lower(encoding);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    size_t first = name.find_first_not_of(" \t");
    name = first == std::string::npos ? "" : name.substr(first);
    if (name.empty() || name == "identity") {
        kind_ = Kind::kNone;
        return true;
    }
    if (name == "gzip" || name == "x-gzip")
        kind_ = Kind::kGzip;
    else if (name == "deflate")
        kind_ = Kind::kDeflate;
    else {
        *why = "a body in the encoding \"" + encoding + "\"";
        return false;
    }
    if (!LoadZlib(why))
        return false;
    // gzip: its own header only (16); deflate: zlib's header, checked at the first bytes.
    if (!Init(kind_ == Kind::kGzip ? 16 + MAX_WBITS : MAX_WBITS)) {
        *why = "zlib cannot start decoding";
        return false;
    }
    return true;
}

BodyDecoder::Step BodyDecoder::Decode(const unsigned char* in, size_t inLength, size_t* used,
                                      unsigned char* out, size_t outCap, size_t* made) {
    *used = 0;
    *made = 0;
    if (inLength == 0)
        return Step::kGoingOn;
    if (ended_) {
        // After a gzip member another may follow (gzip files can be joined); after a deflate
        // stream nothing may.
        if (kind_ != Kind::kGzip || in[0] != 0x1f || gLoaded->inflateReset(&z_->stream) != Z_OK)
            return Step::kBroken;
        ended_ = false;
    }
    z_stream& s = z_->stream;
    s.next_in = const_cast<unsigned char*>(in);
    s.avail_in = unsigned(inLength);
    s.next_out = out;
    s.avail_out = unsigned(outCap);
    int result = gLoaded->inflate(&s, Z_NO_FLUSH);
    if (result == Z_DATA_ERROR && kind_ == Kind::kDeflate && !anyTaken_ && s.total_out == 0) {
        // Some servers send deflate's bare stream, without zlib's header: begin again so.
        if (!Init(-MAX_WBITS))
            return Step::kBroken;
        anyTaken_ = true;
        s.next_in = const_cast<unsigned char*>(in);
        s.avail_in = unsigned(inLength);
        s.next_out = out;
        s.avail_out = unsigned(outCap);
        result = gLoaded->inflate(&z_->stream, Z_NO_FLUSH);
    }
    *used = inLength - s.avail_in;
    *made = outCap - s.avail_out;
    anyTaken_ = anyTaken_ || *used > 0;
    if (result == Z_STREAM_END) {
        ended_ = true;
        return Step::kGoingOn;
    }
    // Z_BUF_ERROR: no progress was possible, which with input and room to spare means the
    // bytes lead nowhere.
    if (result != Z_OK && !(result == Z_BUF_ERROR && (*used > 0 || *made > 0)))
        return Step::kBroken;
    return Step::kGoingOn;
}

} // namespace tw::inet
