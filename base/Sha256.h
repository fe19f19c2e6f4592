// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// SHA-256 through OpenSSL's libcrypto, which uses the CPU's SHA instructions
// where it has them: every digest of the program goes through here.
class Sha256 {
public:
    static constexpr size_t kDigestSize = 32;
    using Digest = std::array<uint8_t, kDigestSize>;

    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void Add(const void* data, size_t size);
    void Add(QByteArrayView bytes) { Add(bytes.data(), size_t(bytes.size())); }
    // The digest of everything added; the object starts afresh after it.
    Digest Finish();

    // Lower-case hex of a digest, as manifests write it.
    static QByteArray Hex(const Digest& digest);
    static Digest Sha256Of(QByteArrayView bytes);
    static QByteArray HexOf(QByteArrayView bytes) { return Hex(Sha256Of(bytes)); }

    // Reads the regular file at path through to its end in blocks, so a file
    // of any size costs one block of memory. Fails (error set) on a file that
    // is not a regular file, without waiting on a pipe or following a link.
    struct FileDigest {
        bool ok = false;
        uint64_t size = 0;
        Digest digest {};
        QString error;
    };
    static FileDigest OfFile(const QString& path);

private:
    struct State;
    std::unique_ptr<State> mState;
};
