// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Sha256.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

namespace {

// Fetched once: EVP_sha256() makes every start look the algorithm up
// again, which costs more than hashing a small profile.
const EVP_MD* Algorithm()
{
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
}

void Start(EVP_MD_CTX* context)
{
    // Only fails when out of memory or the library is broken: nothing a
    // caller could recover from, and never a digest to trust.
    if (EVP_DigestInit_ex(context, Algorithm(), nullptr) != 1)
        throw std::runtime_error("SHA-256: cannot start a digest");
}

} // namespace

Sha256::Sha256() : mState(std::make_unique<State>())
{
    mState->context = EVP_MD_CTX_new();
    if (!mState->context)
        throw std::bad_alloc();
    Start(mState->context);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Add(const void* data, size_t size)
{
    if (size > 0 && EVP_DigestUpdate(mState->context, data, size) != 1)
        throw std::runtime_error("SHA-256: cannot add to a digest");
}

Sha256::Digest Sha256::Finish()
{
    Digest digest {};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(mState->context, digest.data(), &length) != 1 || length != kDigestSize)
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
        result.error = QStringLiteral("not a regular file");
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
