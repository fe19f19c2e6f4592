#pragma once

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

private:
    QByteArray mBytes;
    std::shared_ptr<const RegularFile> mFile;
    qsizetype mSize = 0;
};
