// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/RegularFile.h"
#include "base/LocalText.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on a pipe, O_NOCTTY keeps a terminal from becoming
    // the controlling one, and O_CLOEXEC keeps the descriptor out of programs started later.
    mFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (mFd < 0) {
        mError = LocalText("IccCannotOpen", "ICC: cannot open %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the answer holds for the very file that will be
    // read.
    if (::fstat(mFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        mError = LocalText("IccNotRegularFile", "ICC: %1 is not a regular file").arg(path);
        ::close(mFd);
        // Makes IsOpen false and keeps the destructor from closing the descriptor again.
        mFd = -1;
        return;
    }
    mSize = uint64_t(info.st_size);
    mModified = info.st_mtim;
    mChanged = info.st_ctim;
}

bool RegularFile::ChangedSinceOpened() const
{
    struct stat info {};
    if (mFd < 0 || ::fstat(mFd, &info) != 0)
        return true;
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // The change time also shows a write after which the modification time was set back.
    return uint64_t(info.st_size) != mSize || !same(info.st_mtim, mModified) || !same(info.st_ctim, mChanged);
}

RegularFile::~RegularFile()
{
    if (mFd >= 0)
        ::close(mFd);
}

bool RegularFile::ReadAt(uint64_t offset, char* into, size_t length) const
{
    while (length > 0) {
        // pread leaves the shared file position alone and may return fewer bytes than asked, hence
        // the loop.
        const ssize_t n = ::pread(mFd, into, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file. On false, into may already be partly filled.
        if (n <= 0)
            return false;
        into += n;
        offset += uint64_t(n);
        length -= size_t(n);
    }
    return true;
}
