// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Sha256.h"
#include "base/LocalText.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

#define TESSEL_TEXT(x) #x
#define TESSEL_NUMBER_TEXT(x) TESSEL_TEXT(x)

// libcrypto is opened at the first digest rather than linked: bound at load,
// its thousands of symbols cost every start of the programs about a
// millisecond, most of them (a listing, an upload) hashing nothing.
struct Crypto {
    decltype(&EVP_MD_CTX_new) newContext;
    decltype(&EVP_MD_CTX_free) freeContext;
    decltype(&EVP_sha256) sha256;
    decltype(&EVP_MD_fetch) fetch;
    decltype(&EVP_DigestInit_ex) init;
    decltype(&EVP_DigestUpdate) update;
    decltype(&EVP_DigestFinal_ex) finish;
};

template <typename Function>
void Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        throw std::runtime_error(std::string("SHA-256: libcrypto has no ") + name);
}

const Crypto& Library()
{
    // Thread-safe; a failed open throws and is tried again at the next use.
    static const Crypto crypto = [] {
        // The same major version as the headers built against.
        const char* const name = "libcrypto.so." TESSEL_NUMBER_TEXT(OPENSSL_VERSION_MAJOR);
        void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* error = ::dlerror();
            throw std::runtime_error(std::string("SHA-256: cannot load ") + name + ": " + (error ? error : "?"));
        }
        Crypto functions {};
        Bind(library, "EVP_MD_CTX_new", functions.newContext);
        Bind(library, "EVP_MD_CTX_free", functions.freeContext);
        Bind(library, "EVP_sha256", functions.sha256);
        Bind(library, "EVP_MD_fetch", functions.fetch);
        Bind(library, "EVP_DigestInit_ex", functions.init);
        Bind(library, "EVP_DigestUpdate", functions.update);
        Bind(library, "EVP_DigestFinal_ex", functions.finish);
        return functions;
    }();
    return crypto;
}

// Fetched once: EVP_sha256() makes every start look the algorithm up
// again, which costs more than hashing a small profile.
const EVP_MD* Algorithm()
{
    static EVP_MD* const fetched = Library().fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : Library().sha256();
}

void Start(EVP_MD_CTX* context)
{
    // Only fails when out of memory or the library is broken: nothing a
    // caller could recover from, and never a digest to trust.
    if (Library().init(context, Algorithm(), nullptr) != 1)
        throw std::runtime_error("SHA-256: cannot start a digest");
}

} // namespace

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    ~State()
    {
        if (context)
            Library().freeContext(context);
    }
};

Sha256::Sha256() : mState(std::make_unique<State>())
{
    mState->context = Library().newContext();
    if (!mState->context)
        throw std::bad_alloc();
    Start(mState->context);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Add(const void* data, size_t size)
{
    if (size > 0 && Library().update(mState->context, data, size) != 1)
        throw std::runtime_error("SHA-256: cannot add to a digest");
}

Sha256::Digest Sha256::Finish()
{
    Digest digest {};
    unsigned int length = 0;
    if (Library().finish(mState->context, digest.data(), &length) != 1 || length != kDigestSize)
        throw std::runtime_error("SHA-256: cannot finish a digest");
    Start(mState->context);
    return digest;
}

QByteArray Sha256::Hex(const Digest& digest)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size())).toHex();
}

Sha256::Digest Sha256::Sha256Of(QByteArrayView bytes)
{
    Sha256 sha;
    sha.Add(bytes);
    return sha.Finish();
}

Sha256::FileDigest Sha256::OfFile(const QString& path)
{
    FileDigest result;
    const auto failed = [&](int error) {
        result.error = QString::fromLocal8Bit(std::strerror(error));
        return result;
    };
    // Never blocks on a pipe's open, never follows a link out of where the
    // caller looked.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = LocalText("NotRegularFile", "not a regular file");
        return result;
    }
    // No bigger than the file (and not cleared): a small profile's check
    // costs no fresh pages.
    constexpr off_t kBlock = 256 * 1024;
    const size_t blockSize = size_t(std::clamp<off_t>(info.st_size + 1, 4096, kBlock));
    const std::unique_ptr<char[]> block(new char[blockSize]);
    Sha256 sha;
    for (;;) {
        const ssize_t n = ::read(fd, block.get(), blockSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return failed(error);
        }
        if (n == 0)
            break;
        sha.Add(block.get(), size_t(n));
        result.size += uint64_t(n);
    }
    ::close(fd);
    result.digest = sha.Finish();
    result.ok = true;
    return result;
}
