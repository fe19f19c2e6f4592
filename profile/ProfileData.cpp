// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ProfileData.h"

#include "profile/RegularFile.h"

#include <cstring>
#include <vector>

// Copies ranges of a profile out of memory or an open file, and can check them against a digest on
// the way. Read fetches the bytes first, then hands the caller's filled buffer to Checked, which
// moves one running hash forward from start to end, whatever order the reads come in.
struct ProfileData::Check {
    Sha256 sha;
    Sha256::Digest expected {};
    qsizetype hashed = 0; // the bytes before this have been hashed
    bool failed = false;
};

ProfileData::ProfileData(QByteArray bytes) : mBytes(std::move(bytes)), mSize(mBytes.size()) {}

// mFile is declared before mSize, so it is already set when mSize tests it; a null file gives size
// 0.
ProfileData::ProfileData(std::shared_ptr<const RegularFile> file, qsizetype size)
    : mFile(std::move(file)), mSize(mFile ? size : 0)
{
}

bool ProfileData::Read(qsizetype at, qsizetype count, char* out) const
{
    // An at beyond the end makes mSize - at negative, which refuses even a count of 0; at + count
    // could overflow.
    if (at < 0 || count < 0 || count > mSize - at)
        return false;
    if (mFile) {
        if (!mFile->ReadAt(uint64_t(at), out, size_t(count)))
            return false;
    } else {
        std::memcpy(out, mBytes.constData() + at, size_t(count));
    }
    return !mCheck || Checked(at, count, out);
}

void ProfileData::ExpectSha256(const Sha256::Digest& digest)
{
    mCheck = std::make_shared<Check>();
    mCheck->expected = digest;
}

bool ProfileData::Checked(qsizetype at, qsizetype count, const char* read) const
{
    Check& check = *mCheck;
    const auto fail = [&] {
        check.failed = true;
        return false;
    };
    // One failure refuses every later read that shares this Check.
    if (check.failed)
        return false;
    // Bytes read out of order (a log's look at the head first) are hashed
    // once, in order; a gap ahead is read here so that nothing goes unseen.
    if (at > check.hashed) {
        std::vector<char> gap(size_t(std::min<qsizetype>(at - check.hashed, 256 * 1024)));
        while (check.hashed < at) {
            const qsizetype n = std::min<qsizetype>(at - check.hashed, qsizetype(gap.size()));
            if (mFile && !mFile->ReadAt(uint64_t(check.hashed), gap.data(), size_t(n)))
                return fail();
            if (!mFile)
                std::memcpy(gap.data(), mBytes.constData() + check.hashed, size_t(n));
            check.sha.Add(gap.data(), size_t(n));
            check.hashed += n;
        }
    }
    if (at + count > check.hashed) {
        // With hashed at 100, a read of 50 bytes from 80 skips 20, adds 30 and moves hashed to
        // 130.
        const qsizetype skip = check.hashed - at;
        check.sha.Add(read + skip, size_t(count - skip));
        check.hashed = at + count;
        if (check.hashed == mSize && check.sha.Finish() != check.expected)
            return fail();
    }
    return true;
}

bool ProfileData::ChangedSinceOpened() const { return mFile && mFile->ChangedSinceOpened(); }
