/*
 * Makes session tokens, hashes them and checks their form. New and Hash share Hex for their text;
 * SameHash compares two such hashes, and IsWellFormed accepts just the form that New produces.
 */
#include "server/SessionToken.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace server {

namespace {

// The high half of a byte comes first: 0xAF becomes "af".
std::string Hex(const unsigned char* bytes, size_t n) {
    static const char* kDigits = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

}  // namespace

std::string SessionToken::New() {
    unsigned char bytes[kHexLength / 2];
    size_t got = 0;
    // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes
    // on from what it has.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no system randomness for a session token");
        }
        got += static_cast<size_t>(n);
    }
    std::string token = Hex(bytes, sizeof bytes);
    // A plain memset before the return could be optimized away; this call is not.
    OPENSSL_cleanse(bytes, sizeof bytes);
    return token;
}

std::string SessionToken::Hash(std::string_view token) {
    // Every request checks its session: the digest is looked up once, not
    // per call (a lookup takes a lock that all the threads share).
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    unsigned int n = 0;
    if (!sha256 || !EVP_Digest(token.data(), token.size(), digest, &n, sha256, nullptr))
        throw std::runtime_error("no SHA-256 for a session token");
    return Hex(digest, sizeof digest);
}

bool SessionToken::SameHash(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Unlike memcmp, this does not stop at the first difference, so timing does not show where the
    // hashes part.
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool SessionToken::IsWellFormed(std::string_view token) {
    if (token.size() != kHexLength) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace server
