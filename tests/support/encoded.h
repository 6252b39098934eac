// Bodies in the content encodings a server may send, made with zlib: gzip, zlib's deflate
// format and deflate's bare stream.
#pragma once

#include <zlib.h>

#include <string>

namespace encoded {

enum class Format { kGzip, kZlib, kRaw };

inline std::string Deflate(const std::string& bytes, Format format) {
    z_stream s{};
    int bits = format == Format::kGzip   ? 16 + MAX_WBITS
               : format == Format::kZlib ? MAX_WBITS
                                         : -MAX_WBITS;
    deflateInit2(&s, 9, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, uLong(bytes.size())) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    s.avail_in = uInt(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

inline std::string Gzip(const std::string& bytes) {
    return Deflate(bytes, Format::kGzip);
}

} // namespace encoded
