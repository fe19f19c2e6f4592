// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/ProfileData.h"
#include "profile/ZanType.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>

class Bundle;

// The header's creation date and time, as stored (no time zone).
struct ProfileDateTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hours = 0;
    uint16_t minutes = 0;
    uint16_t seconds = 0;

    friend bool operator==(const ProfileDateTime&, const ProfileDateTime&) = default;
};

// One ICC profile: a local file about to be uploaded (constructed from its
// path, which reads the file), or a profile that the printer lists (made
// empty and filled by the listing).
//
// String getters return the record's own value; a string never set is a null
// QString. The display texts (date, colour space, device class, kind, number)
// are computed on first request and kept; setting the kind or the number
// drops the texts that depend on them. Configuration texts come from the
// bundle given to SetBundle, the main bundle by default.
struct IccFileFacts;
template <typename T>
class Result;

class ColorProfile {
public:
    // An empty printer-side record: no strings, not a valid file, no kind.
    ColorProfile();
    // Reads the file at filePath (made absolute). A file that does not open
    // as a profile gives a record with the file name set and IsValidFile false.
    explicit ColorProfile(const QString& filePath);
    virtual ~ColorProfile();

    ColorProfile(const ColorProfile&) = delete;
    ColorProfile& operator=(const ColorProfile&) = delete;

    // bundle null means the main bundle; a given bundle must outlive the record.
    void SetBundle(const Bundle* bundle);

    const QString& GetFileName() const { return mFileName; }
    const QString& GetDescription() const { return mFile ? mFile->description : kNoText; }
    const QString& GetCopyright() const { return mFile ? mFile->copyright : kNoText; }
    const QString& GetComments() const { return mComments; }
    // By value: a listing hands over strings it just made.
    void SetFileName(QString name) { mFileName = std::move(name); }
    void SetDescription(QString description) { File().description = std::move(description); }
    void SetComments(QString comments) { mComments = std::move(comments); }

    ZanType GetZanType() const { return mZanType; }
    void SetZanType(ZanType kind);
    // Derives the kind from device class and colour space; leaves it unchanged
    // for a combination that has no kind of its own.
    void SetZanType();

    uint32_t GetProfileID() const { return mProfileID; }
    void SetProfileID(uint32_t profileID);

    // Header fields; 0 when the file was not read.
    uint32_t GetSize() const { return mFile ? mFile->size : 0; }
    uint32_t GetVersion() const { return mFile ? mFile->version : 0; }
    uint32_t GetColorSpaceSignature() const { return mFile ? mFile->colorSpace : 0; }
    uint32_t GetDeviceClassSignature() const { return mFile ? mFile->deviceClass : 0; }
    const ProfileDateTime& GetCreationDate() const { return mCreationDate; }

    bool IsValidFile() const { return mValidFile; }
    // A colour space and device class that the printers accept.
    bool IsValidProfile() const;
    // minimum <= version <= maximum; false for a file that was not read.
    bool IsValidVersion(uint32_t minimum, uint32_t maximum) const;
    // Why the file was refused, for developers and the command-line tool;
    // null when it was read (or never was a file).
    const QString& GetReadFailure() const { return mFile ? mFile->readFailure : kNoText; }

    // Display texts: the creation date in the user's abbreviated date style,
    // and the names from "ZanColorSpaces" and "ZanDeviceClasses".
    const QString& GetDate() const;
    const QString& GetColorSpace() const;
    const QString& GetDeviceClass() const;

    // The file's first GetSize() bytes, as they are in the file now, read
    // into memory of their own. Null when the file cannot be read, no longer
    // holds that many bytes or its header is no longer the one checked: a
    // short file is never padded out and uploaded, nor another profile sent
    // in place of the checked one.
    QByteArray GetProfileBytes() const;
    // The same bytes for an upload, read from the file block by block as
    // they go out; null on the same grounds, checked when it is opened.
    ProfileData GetProfileData() const;

    // Refills the record from its file.
    void ReadFile();
    // Fills the record from a profile's bytes in memory (one read back from
    // a printer); no file, so GetProfileData gives nothing: the caller holds
    // the bytes.
    void ReadBytes(QByteArrayView bytes);

    // Printer-side names in UTF-8, "1:\...\rgb\5_Pro_icc" and
    // "1:\...\rgb\5_Information"; null when the kind is not one of the four.
    QByteArray GetName() const;
    QByteArray GetInfoName() const;
    // The six-line info file text, each line ended by CR LF; null when the
    // kind is not one of the four. Control characters of the file name and
    // the comment become blanks, so neither can start a line of its own.
    QString CopyInfoDownloadString() const;
    // What the info file, and so the catalogue read back, keeps of a file
    // name or a comment.
    static QString InfoFieldText(const QString& text);
    // 5 when the user's primary language is Japanese, else 8.
    uint16_t GetSymbolSet() const;

    const QString& GetProfileIDAsString() const;
    // "ZanTypes" entry of the kind, entry 4 for no kind.
    const QString& GetZanTypeAsString() const;

private:
    // Whether header, the first bytes of a file of fileSize bytes, is still
    // the header that was checked.
    bool IsCheckedHeader(QByteArrayView header, qint64 fileSize) const;

    QString BuildPrinterPath(const char* suffix) const;

    // What only a local file has, apart: a catalogue makes a thousand
    // records that hold a kind, a number and two strings, and a small
    // record costs the allocator far less to make and free.
    struct LocalFile {
        QString filePath;
        QString readFailure;
        QString description;
        QString copyright;
        uint32_t colorSpace = 0;
        uint32_t deviceClass = 0;
        uint32_t size = 0;
        uint32_t version = 0;
        QString dateText;
        QString colorSpaceText;
        QString deviceClassText;
    };
    LocalFile& File() const;
    // Clears what a read fills in, then takes facts when the read succeeded.
    void TakeFacts(const Result<IccFileFacts>& facts);
    static const QString kNoText;

    const Bundle* mBundle = nullptr;
    mutable std::unique_ptr<LocalFile> mFile; // made when first needed
    QString mFileName;
    QString mComments;
    ProfileDateTime mCreationDate;
    bool mValidFile = false;
    ZanType mZanType = kZanTypeNone;
    uint32_t mProfileID = 0;

    mutable QString mZanTypeText;
    mutable QString mIDText;
};
