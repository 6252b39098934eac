// A response body in a content encoding, undone as it is read: gzip (one member or several)
// and deflate (zlib's format, or the bare stream some servers send), with zlib, which is
// loaded when the first encoded body arrives. The decoder says when the encoded stream has
// ended properly, so a body cut off where its length said it ended is told from a whole
// one: the transfer alone cannot tell.
#pragma once

#include <cstddef>
#include <string>

namespace tw::inet {

struct ZlibStream;

class BodyDecoder {
  public:
    BodyDecoder() = default;
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // The decoding for a Content-Encoding value ("" and "identity": none). False, with the
    // reason, for one it cannot undo (another coding, several of them, no zlib).
    bool Start(const std::string& encoding, std::string* why);
    // Whether the body is encoded at all.
    bool Encoded() const { return kind_ != Kind::kNone; }

    enum class Step { kGoingOn, kBroken };
    // Decodes from in (inLength bytes) into out (outCap bytes, at least 1): *used bytes were
    // taken, *made bytes given. kBroken for bytes that are no stream of the encoding (or
    // that follow its end).
    Step Decode(const unsigned char* in, size_t inLength, size_t* used, unsigned char* out,
                size_t outCap, size_t* made);
    // Whether the encoded stream has come to its proper end (an unencoded body always has).
    bool Ended() const { return kind_ == Kind::kNone || ended_; }

  private:
    enum class Kind { kNone, kGzip, kDeflate };
    bool Init(int windowBits);
    Kind kind_ = Kind::kNone;
    ZlibStream* z_ = nullptr;
    bool ended_ = false;
    bool anyTaken_ = false; // bytes taken so far: a deflate body may still turn out bare
};

} // namespace tw::inet
