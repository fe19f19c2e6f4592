// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Result.h"
#include "profile/ColorProfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// The ICC reader: the file's header, tag table and text tags, parsed on the
// file's own bytes (all numbers big-endian). Little CMS has the last word on
// whether a file opens as a profile; the structure checks here refuse what it
// would tolerate but we could not upload: a header that states more bytes
// than the file has, a tag table or tag element outside the profile, a
// description or copyright element that points outside itself.
//
// Nothing here reads outside the bytes it is given.

inline constexpr int kIccHeaderSize = 128;
// Little CMS opens no profile with more tags than 100; real ones have a few
// dozen. A file read from disk stating more is refused before its table is.
inline constexpr uint32_t kIccTagLimit = 100;

struct IccHeader {
    uint32_t size = 0;
    uint32_t version = 0;
    uint32_t deviceClass = 0;
    uint32_t colorSpace = 0;
    ProfileDateTime created;
};

struct IccTagEntry {
    uint32_t signature = 0;
    uint32_t offset = 0; // from the start of the profile
    uint32_t size = 0;
};

// Header fields. header is the start of the file, at least as much of it as
// the field needs.
Result<uint32_t> ParseProfileSize(QByteArrayView header, qint64 fileSize);
Result<uint32_t> ParseProfileVersion(QByteArrayView header);
Result<uint32_t> ParseDeviceClass(QByteArrayView header);
Result<uint32_t> ParseColorSpace(QByteArrayView header);
Result<ProfileDateTime> ParseCreationDate(QByteArrayView header);
// All of the above for a file of fileSize bytes.
Result<IccHeader> ParseIccHeader(QByteArrayView header, qint64 fileSize);

// The tag table after the header; every entry's element lies inside profile.
Result<std::vector<IccTagEntry>> ParseTagTable(QByteArrayView profile);
// The same on the start of a profile of profileSize bytes (at least its
// header and tag table; the elements need not be there).
Result<std::vector<IccTagEntry>> ParseTagTable(QByteArrayView table, uint64_t profileSize);

// One record of a multi-localised Unicode element.
struct MlucRecord {
    QByteArray language; // two bytes, "en"
    QByteArray country; // two bytes, "US"
    uint32_t length = 0; // of the string, in bytes
    uint32_t offset = 0; // of the string, from the start of the element
};

// The records of an 'mluc' element; a reason when the record table or any
// record's string lies outside the element.
Result<std::vector<MlucRecord>> ParseMlucRecords(QByteArrayView element);
// The record that supplies the text: the last one matching language and
// country, else the first matching language, else the first; -1 for none.
int ChooseMlucRecord(const std::vector<MlucRecord>& records, const QString& language, const QString& country);

// The text of a 'desc', 'text' or 'mluc' element (from its type signature
// on); any other type reads as "Unknown Type". A reason when the element is
// too short for its type's layout or points outside itself: such a file is
// refused, like one whose tags lie outside it.
Result<QString> DecodeTagText(QByteArrayView element, const QString& language, const QString& country);

struct IccFileFacts {
    IccHeader header;
    QString description; // null when the profile has no such tag
    QString copyright;
};

// Opens, checks and reads the file at path. Only a regular file is opened,
// and never with a wait (a named pipe is refused at once). The header's
// first 128 bytes are checked (signature, stated size) before anything else
// is read; then only the tag table and the two text tags are, so a large
// file costs no more than a small one.
Result<IccFileFacts> ReadIccFile(const QString& path, const QString& language, const QString& country);

// The same on bytes already in memory (the whole file); Little CMS reads
// them where they are, without a copy.
Result<IccFileFacts> ReadIccBytes(QByteArrayView file, const QString& language, const QString& country);
