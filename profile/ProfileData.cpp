/*
 * Serves each read from one of two sources, bytes in memory or an open file, behind one range
 * check.
 */
#include "profile/ProfileData.h"

#include "profile/RegularFile.h"

#include <cstring>

ProfileData::ProfileData(QByteArray bytes) : mBytes(std::move(bytes)), mSize(mBytes.size()) {}

ProfileData::ProfileData(std::shared_ptr<const RegularFile> file, qsizetype size)
    : mFile(std::move(file)), mSize(mFile ? size : 0)
{
}

bool ProfileData::Read(qsizetype at, qsizetype count, char* out) const
{
    // Subtracting avoids the overflow that at + count could give.
    if (at < 0 || count < 0 || count > mSize - at)
        return false;
    if (mFile)
        return mFile->ReadAt(uint64_t(at), out, size_t(count));
    std::memcpy(out, mBytes.constData() + at, size_t(count));
    return true;
}
