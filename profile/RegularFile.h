// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <ctime>

// A file opened for reading only when it is a regular file: opening never
// waits (a named pipe would wait for a writer for ever), and a pipe, a
// device or a folder is refused before anything is read. Reads are
// positioned, so one open file serves several readers at once.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool IsOpen() const { return mFd >= 0; }
    const QString& Error() const { return mError; }
    // The size when it was opened.
    uint64_t Size() const { return mSize; }

    // Exactly length bytes at offset, or false (also when the file has been
    // cut short since).
    bool ReadAt(uint64_t offset, char* into, size_t length) const;

    // Whether the file was written to since it was opened: its size, its
    // modification or its change time differ (or it can no longer be asked).
    bool ChangedSinceOpened() const;

private:
    int mFd = -1;
    uint64_t mSize = 0;
    struct timespec mModified {};
    struct timespec mChanged {};
    QString mError;
};
