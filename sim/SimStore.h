// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The simulated printer's storage: a folder on the host in which printer paths
// such as "1:\common\smaps_env\color\addon\rgb\5_Pro_icc" become
// <root>/1/common/smaps_env/color/addon/rgb/5_Pro_icc.
//
// Profile files are stored with their byte pairs put back in order, so a stored
// profile equals the local file the client uploaded; info files are stored as
// UTF-8 text. Every other file is stored as it arrived. A download goes to a
// hidden temporary file that is renamed over the stored one only once every
// byte arrived, so a dropped link never leaves a partial file behind. There is
// no fsync: a simulator needs no power-loss safety, and the upload benchmark
// needs a receiver that is not bound by the disk.
class SimStore {
public:
    // freeBytes: the free space to report at start (it then shrinks and grows
    // with the stored files); none reports the real free space of the folder.
    SimStore(const QString& root, std::optional<uint64_t> freeBytes);

    // The host path of a printer path, or empty when the name leaves the
    // store, is not valid UTF-8 or names no volume ("1:\...").
    QString LocalPath(const QByteArray& printerName) const;

    uint64_t FreeBytes() const;
    uint64_t UsedBytes() const;

    // One file being written. Write may be called with any split of the data;
    // Finish stores it. Destroying an unfinished download discards it.
    class Download {
    public:
        enum class Form { kRaw, kPairSwapped, kUtf16BigEndian };
        Download(const QString& path, Form form);
        bool Open();
        void Write(const char* data, size_t length);
        bool Finish();

    private:
        QString mPath;
        QTemporaryFile mFile;
        Form mForm;
        bool mHavePending = false;
        char mPending = 0;
        std::vector<char> mBlock; // reused for every exchanged block
        QByteArray mText;
        bool mFailed = false;
    };
    // A download for that printer name, or null when the name is not valid.
    std::unique_ptr<Download> BeginDownload(const QByteArray& printerName) const;

    // A file of size bytes that holds nothing (sparse): what a profile
    // whose data was discarded leaves, so that listings still show it.
    bool StoreEmptyFile(const QByteArray& printerName, uint64_t size) const;

    bool MakeDirectory(const QByteArray& printerName) const;
    bool DeleteFile(const QByteArray& printerName) const;
    // Deletes the files of one directory whose names match the wildcard in
    // the last part of the pattern ("...\linked\7_*"); wildcards in the
    // directory part are not expanded. The number of files deleted, or -1.
    int DeleteMatching(const QByteArray& pattern) const;
    // The body of a directory listing answer, or empty when the directory
    // does not exist.
    QByteArray DirectoryListing(const QByteArray& printerName) const;

    // The catalogue text built from the stored info files: every kind, or the
    // kind of a number-check word (RGB, PRINTER, CMYK, LINK); numbers from
    // first to last. found tells whether any entry matched.
    QString Catalogue(const QString& kindWord, int first, int last, bool& found, bool& kindKnown) const;

private:
    QString mRoot;
    std::optional<uint64_t> mCapacity;
};
