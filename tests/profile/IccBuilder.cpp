// SPDX-License-Identifier: GPL-3.0-or-later
#include "IccBuilder.h"

#include "base/FourCharCode.h"

#include <QFile>

namespace {

// Builds ICC profiles byte by byte, with every number big-endian as the format demands. The
// setters only store values; Build() then lays out the 128-byte header, the tag table and the
// elements, and fills in the total size last. The element functions make the content passed to
// Tag(), and PutBigEndian32() can afterwards damage chosen fields. WriteFile() puts the result on
// disk for code that takes a path.
void Append32(QByteArray& bytes, uint32_t value)
{
    // Highest byte first: 0x02100000 becomes 02 10 00 00. The shift must be signed, or the loop
    // would never end.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

void Append16(QByteArray& bytes, uint16_t value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

uint32_t Code(const char (&signature)[5]) { return FourCharCode(signature); }

} // namespace

IccBuilder::IccBuilder() : mDeviceClass(Code("mntr")), mColorSpace(Code("RGB ")) {}

IccBuilder& IccBuilder::Version(uint32_t version)
{
    mVersion = version;
    return *this;
}
IccBuilder& IccBuilder::DeviceClass(const char (&signature)[5])
{
    mDeviceClass = Code(signature);
    return *this;
}
IccBuilder& IccBuilder::ColorSpace(const char (&signature)[5])
{
    mColorSpace = Code(signature);
    return *this;
}
IccBuilder& IccBuilder::Created(ProfileDateTime date)
{
    mCreated = date;
    return *this;
}

// Entries keep the order of the calls, so the first tag added is index 0 for TagEntryOffset(). A
// signature added twice gets two entries.
IccBuilder& IccBuilder::Tag(const char (&signature)[5], const QByteArray& element)
{
    mTags.emplace_back(Code(signature), element);
    return *this;
}

QByteArray IccBuilder::Build() const
{
    QByteArray header;
    Append32(header, 0); // size, filled in below
    Append32(header, 0); // preferred CMM
    Append32(header, mVersion);
    Append32(header, mDeviceClass);
    Append32(header, mColorSpace);
    Append32(header, Code("XYZ "));
    // Six 16-bit values fill bytes 24 to 35, which puts the signature after them at offset 36.
    for (uint16_t value :
         {mCreated.year, mCreated.month, mCreated.day, mCreated.hours, mCreated.minutes, mCreated.seconds})
        Append16(header, value);
    Append32(header, Code("acsp"));
    header.resize(68, '\0');
    // D50 illuminant, s15Fixed16.
    Append32(header, 0x0000F6D6);
    // One is 0x00010000 in this format, so the value before is 63190 / 65536 = 0.9642 and the one
    // after 0.8249.
    Append32(header, 0x00010000);
    Append32(header, 0x0000D32D);
    header.resize(128, '\0');

    QByteArray table;
    Append32(table, uint32_t(mTags.size()));
    QByteArray elements;
    // Offsets count from the start of the profile: with two tags the first element is at 128 + 4 +
    // 24 = 156.
    const int firstElement = 128 + 4 + 12 * int(mTags.size());
    for (const auto& [signature, element] : mTags) {
        Append32(table, signature);
        Append32(table, uint32_t(firstElement + elements.size()));
        // The size leaves out the padding: an element of 101 bytes is listed as 101 but takes up
        // 104, and the next offset follows from that.
        Append32(table, uint32_t(element.size()));
        elements += element;
        while (elements.size() % 4)
            elements.append('\0');
    }

    QByteArray profile = header + table + elements;
    PutBigEndian32(profile, 0, uint32_t(profile.size()));
    return profile;
}

QByteArray DescElement(const QByteArray& ascii)
{
    QByteArray element = "desc";
    Append32(element, 0);
    // The count includes the null, so "sRGB" is stored as 5.
    Append32(element, uint32_t(ascii.size() + 1));
    element += ascii;
    element.append('\0');
    // Empty Unicode and ScriptCode parts, as version 2 writers leave them.
    Append32(element, 0);
    Append32(element, 0);
    element.append(QByteArray(3 + 67, '\0'));
    return element;
}

QByteArray TextElement(const QByteArray& text)
{
    QByteArray element = "text";
    Append32(element, 0);
    element += text;
    element.append('\0');
    return element;
}

QByteArray MlucElement(const std::vector<MlucString>& records)
{
    QByteArray element = "mluc";
    Append32(element, 0);
    Append32(element, uint32_t(records.size()));
    Append32(element, 12);
    QByteArray strings;
    const int firstString = 16 + 12 * int(records.size());
    for (const MlucString& record : records) {
        // Copies two bytes whatever the string's length, so both codes must have two characters.
        element.append(record.language, 2);
        element.append(record.country, 2);
        QByteArray utf16;
        for (QChar c : record.text)
            Append16(utf16, c.unicode());
        Append32(element, uint32_t(utf16.size()));
        // Counted from the start of the element, in bytes: a single record's string starts at 16 +
        // 12 = 28.
        Append32(element, uint32_t(firstString + strings.size()));
        strings += utf16;
    }
    return element + strings;
}

void PutBigEndian32(QByteArray& bytes, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // The file is closed as the function returns, so the caller finds the bytes on disk. A failure
    // gives a null path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}
