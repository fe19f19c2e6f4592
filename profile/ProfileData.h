// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Sha256.h"

#include <QByteArray>
#include <memory>

class RegularFile;

// The bytes of a profile on their way to a printer: held in memory, or read
// block by block from the local file that was checked, so that a large file
// is never first copied whole into fresh memory. A file that no longer gives
// its bytes (another program cut it short) fails the read, and so the
// upload, instead of ending the process or passing a short profile as whole.
class ProfileData {
public:
    ProfileData() = default;
    // Bytes in memory; implicit, so that callers holding them pass them on.
    ProfileData(QByteArray bytes);
    // The first size bytes of an open file.
    ProfileData(std::shared_ptr<const RegularFile> file, qsizetype size);

    bool isNull() const { return mBytes.isNull() && !mFile; }
    qsizetype size() const { return mSize; }
    // The bytes when they are held in memory, else null.
    const char* constData() const { return mFile ? nullptr : mBytes.constData(); }

    // Exactly count bytes from at into out, or false when the source can no
    // longer give them.
    bool Read(qsizetype at, qsizetype count, char* out) const;

    // Whether the file was written to since it was opened for this data, so
    // that bytes read from it may mix two versions; never for bytes in memory.
    bool ChangedSinceOpened() const;

    // The bytes must have this SHA-256 (checked earlier, e.g. against a
    // backup's manifest): they are hashed as they are read, and the read
    // that would give the last of them fails when the digest differs, so a
    // file changed since its check never reaches the printer whole.
    void ExpectSha256(const Sha256::Digest& digest);

private:
    struct Check;
    bool Checked(qsizetype at, qsizetype count, const char* read) const;

    QByteArray mBytes;
    std::shared_ptr<const RegularFile> mFile;
    qsizetype mSize = 0;
    std::shared_ptr<Check> mCheck; // shared by copies: one pass over the bytes
};
