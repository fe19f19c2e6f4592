// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/IccReader.h"
#include "base/LocalText.h"

#include "base/FourCharCode.h"
#include "profile/RegularFile.h"

#include <QFile>
#include <QStringDecoder>
#include <cstring>
#include <functional>
#include <lcms2.h>
#include <lcms2_plugin.h>
#include <memory>

namespace {

const QString kUnknownType = QStringLiteral("Unknown Type");

uint32_t BigEndian32(QByteArrayView bytes, qsizetype at)
{
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16)
        | (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

uint16_t BigEndian16(QByteArrayView bytes, qsizetype at)
{
    return uint16_t((uint16_t(uint8_t(bytes[at])) << 8) | uint8_t(bytes[at + 1]));
}

bool Holds(QByteArrayView bytes, uint64_t offset, uint64_t length)
{
    return offset <= uint64_t(bytes.size()) && length <= uint64_t(bytes.size()) - offset;
}

// field: the key and English name of the word, worded only on failure.
Result<uint32_t> HeaderWord(QByteArrayView header, qsizetype offset, const char* fieldKey, const char* field)
{
    if (!Holds(header, offset, 4))
        return Failure {
            LocalText("IccHeaderTooShortFor", "ICC: header: too short for the %1").arg(LocalText(fieldKey, field))};
    return BigEndian32(header, offset);
}

// The 8-bit texts of version 2 tags are meant to be ASCII; real files carry
// UTF-8 or Latin-1 beyond it. Take UTF-8 when the bytes are UTF-8.
QString Decode8Bit(QByteArrayView bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes = bytes.first(end);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString DecodeUtf16BigEndian(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = BigEndian16(bytes, i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

// 'desc' (ICC version 2): ASCII count at 8, counting its null; the ASCII
// characters from 12. The count is not trusted to stay inside the element.
Result<QString> DecodeTextDescription(QByteArrayView element)
{
    if (element.size() < 12)
        return Failure {
            LocalText("IccDescTooShort", "ICC: 'desc' element of %1 bytes is too short").arg(element.size())};
    const uint64_t count = BigEndian32(element, 8);
    const qsizetype available = element.size() - 12;
    return Decode8Bit(element.sliced(12, qsizetype(std::min<uint64_t>(count, uint64_t(available)))));
}

// 'text' (ICC version 2): characters from 8, ending with a null.
Result<QString> DecodeText(QByteArrayView element)
{
    if (element.size() < 8)
        return Failure {
            LocalText("IccTextTooShort", "ICC: 'text' element of %1 bytes is too short").arg(element.size())};
    return Decode8Bit(element.sliced(8));
}

Result<QString> DecodeMultiLocalized(QByteArrayView element, const QString& language, const QString& country)
{
    auto records = ParseMlucRecords(element);
    if (!records)
        return Failure {records.reason()};
    const int chosen = ChooseMlucRecord(*records, language, country);
    if (chosen < 0)
        return QString(QLatin1String(""));
    return DecodeUtf16BigEndian(element.sliced((*records)[chosen].offset, (*records)[chosen].length));
}

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

// Where a profile's bytes come from: reads length bytes at offset, false
// when they are not there. Little CMS reads through it too, so that it
// neither copies a profile held in memory nor opens the file a second time.
using ByteSource = std::function<bool(uint64_t offset, char* into, size_t length)>;

// A read-only Little CMS stream over a ByteSource, limited to the profile's
// stated size. It lives on the caller's stack: Close frees nothing.
struct SourceStream {
    cmsIOHANDLER io {};
    const ByteSource* source = nullptr;
    uint32_t position = 0;

    SourceStream(const ByteSource& from, uint32_t size) : source(&from)
    {
        io.stream = this;
        io.ReportedSize = size;
        io.Read = &SourceStream::Read;
        io.Seek = &SourceStream::Seek;
        io.Close = [](cmsIOHANDLER*) -> cmsBool { return TRUE; };
        io.Tell = [](cmsIOHANDLER* handler) -> cmsUInt32Number { return Self(handler)->position; };
        io.Write = [](cmsIOHANDLER*, cmsUInt32Number, const void*) -> cmsBool { return FALSE; };
    }
    static SourceStream* Self(cmsIOHANDLER* handler) { return static_cast<SourceStream*>(handler->stream); }
    static cmsUInt32Number Read(cmsIOHANDLER* handler, void* buffer, cmsUInt32Number size, cmsUInt32Number count)
    {
        SourceStream* self = Self(handler);
        const uint64_t length = uint64_t(size) * count;
        if (length > uint64_t(handler->ReportedSize) - self->position)
            return 0;
        if (!(*self->source)(self->position, static_cast<char*>(buffer), size_t(length)))
            return 0;
        self->position += uint32_t(length);
        return count;
    }
    static cmsBool Seek(cmsIOHANDLER* handler, cmsUInt32Number offset)
    {
        if (offset > handler->ReportedSize)
            return FALSE;
        Self(handler)->position = offset;
        return TRUE;
    }
};

// The tag's text, or a null string when the profile has no such tag.
Result<QString> ReadTagText(cmsHPROFILE profile, uint32_t signature, const QString& language, const QString& country)
{
    const auto tag = static_cast<cmsTagSignature>(signature);
    if (!cmsIsTag(profile, tag))
        return QString();
    const cmsInt32Number size = cmsReadRawTag(profile, tag, nullptr, 0);
    QByteArray element(std::max(size, 0), '\0');
    const cmsInt32Number read = size > 0 ? cmsReadRawTag(profile, tag, element.data(), cmsUInt32Number(size)) : 0;
    if (read <= 0)
        return Failure {LocalText("IccTagUnreadable", "ICC: tag '%1': Little CMS cannot read its element")
                            .arg(FourCharCodeToString(signature))};
    element.truncate(read);
    return DecodeTagText(element, language, country);
}

// The check on what a profile of fileSize bytes holds, reading only the
// header first, then the tag table and the two text tags: a large file that
// is no profile is refused after 128 bytes, and a large profile is not read
// whole to be checked.
Result<IccFileFacts> ReadIccSource(const ByteSource& source, uint64_t fileSize, const QString& language,
                                   const QString& country)
{
    QByteArray header(kIccHeaderSize, Qt::Uninitialized);
    if (fileSize < uint64_t(kIccHeaderSize) || !source(0, header.data(), size_t(kIccHeaderSize)))
        return Failure {LocalText("IccHeaderMissing", "ICC: header: the file's %1 bytes do not hold a 128-byte header")
                            .arg(fileSize)};
    if (BigEndian32(header, 36) != FourCharCode("acsp"))
        return Failure {LocalText("IccNoSignature", "ICC: header: no profile signature 'acsp' at byte 36")};
    auto parsed = ParseIccHeader(header, qint64(std::min<uint64_t>(fileSize, uint64_t(INT64_MAX))));
    if (!parsed)
        return Failure {parsed.reason()};

    // The tag table, as far as the profile holds it (ParseTagTable says
    // when it does not). A count no profile has is refused before its
    // entries are read: a huge file could state billions.
    QByteArray table = header;
    const uint64_t countEnd = uint64_t(kIccHeaderSize) + 4;
    if (countEnd <= parsed->size) {
        table.resize(countEnd);
        if (!source(kIccHeaderSize, table.data() + kIccHeaderSize, 4))
            return Failure {LocalText("IccTagTableUnreadable", "ICC: tag table: cannot be read")};
        const uint32_t count = BigEndian32(table, kIccHeaderSize);
        if (count > kIccTagLimit)
            return Failure {
                LocalText("IccTagTableTooMany", "ICC: tag table: %1 entries, more than a profile holds (%2)")
                    .arg(count)
                    .arg(kIccTagLimit)};
        const uint64_t tableEnd = std::min<uint64_t>(countEnd + uint64_t(count) * 12, parsed->size);
        table.resize(qsizetype(tableEnd));
        if (!source(countEnd, table.data() + countEnd, size_t(tableEnd - countEnd)))
            return Failure {LocalText("IccTagTableUnreadable", "ICC: tag table: cannot be read")};
    }
    auto tags = ParseTagTable(table, parsed->size);
    if (!tags)
        return Failure {tags.reason()};

    SourceStream stream(source, parsed->size);
    ProfileHandle handle(cmsOpenProfileFromIOhandlerTHR(nullptr, &stream.io));
    if (!handle)
        return Failure {LocalText("IccNotOpened", "ICC: Little CMS does not open the file as a profile")};
    auto description = ReadTagText(handle.get(), FourCharCode("desc"), language, country);
    if (!description)
        return Failure {description.reason()};
    auto copyright = ReadTagText(handle.get(), FourCharCode("cprt"), language, country);
    if (!copyright)
        return Failure {copyright.reason()};
    return IccFileFacts {*parsed, *description, *copyright};
}

} // namespace

Result<uint32_t> ParseProfileSize(QByteArrayView header, qint64 fileSize)
{
    auto size = HeaderWord(header, 0, "IccFieldProfileSize", "profile size");
    if (!size)
        return size;
    // The header and the tag count are the least a profile holds.
    if (*size < kIccHeaderSize + 4)
        return Failure {LocalText("IccSizeTooSmall", "ICC: header: size %1 is too small for a profile").arg(*size)};
    if (qint64(*size) > fileSize)
        return Failure {LocalText("IccSizeBeyondFile", "ICC: header: size %1 exceeds the file's %2 bytes")
                            .arg(*size)
                            .arg(fileSize)};
    return size;
}

// Major version, then minor version and revision as two nibbles; the two
// bytes after them are reserved (zero) and not part of the version, though
// some writers leave junk there (lcms's own LCMSLABI.ICM).
Result<uint32_t> ParseProfileVersion(QByteArrayView header)
{
    auto version = HeaderWord(header, 8, "IccFieldProfileVersion", "profile version");
    if (!version)
        return version;
    return *version & 0xFFFF0000u;
}
Result<uint32_t> ParseDeviceClass(QByteArrayView header)
{
    return HeaderWord(header, 12, "IccFieldDeviceClass", "device class");
}
Result<uint32_t> ParseColorSpace(QByteArrayView header)
{
    return HeaderWord(header, 16, "IccFieldColourSpace", "colour space");
}

Result<ProfileDateTime> ParseCreationDate(QByteArrayView header)
{
    if (!Holds(header, 24, 12))
        return Failure {LocalText("IccNoCreationDate", "ICC: header: too short for the creation date")};
    return ProfileDateTime {BigEndian16(header, 24), BigEndian16(header, 26), BigEndian16(header, 28),
                            BigEndian16(header, 30), BigEndian16(header, 32), BigEndian16(header, 34)};
}

Result<IccHeader> ParseIccHeader(QByteArrayView header, qint64 fileSize)
{
    if (header.size() < kIccHeaderSize)
        return Failure {LocalText("IccHeaderMissing", "ICC: header: the file's %1 bytes do not hold a 128-byte header")
                            .arg(header.size())};
    auto size = ParseProfileSize(header, fileSize);
    if (!size)
        return Failure {size.reason()};
    // The remaining fields cannot fail on a whole header.
    return IccHeader {*size, *ParseProfileVersion(header), *ParseDeviceClass(header), *ParseColorSpace(header),
                      *ParseCreationDate(header)};
}

Result<std::vector<IccTagEntry>> ParseTagTable(QByteArrayView profile)
{
    return ParseTagTable(profile, uint64_t(profile.size()));
}

Result<std::vector<IccTagEntry>> ParseTagTable(QByteArrayView table, uint64_t profileSize)
{
    // Holds() on a view of the profile's length, whose bytes are never read.
    const QByteArrayView profile(table.constData(), qsizetype(std::min<uint64_t>(profileSize, uint64_t(table.size()))));
    const auto inProfile = [profileSize](uint64_t offset, uint64_t length) {
        return offset <= profileSize && length <= profileSize - offset;
    };
    if (!Holds(profile, kIccHeaderSize, 4))
        return Failure {LocalText("IccNoTagCount", "ICC: tag table: no tag count after the header")};
    const uint32_t count = BigEndian32(profile, kIccHeaderSize);
    if (!Holds(profile, kIccHeaderSize + 4, uint64_t(count) * 12))
        return Failure {LocalText("IccTagTableTooLong", "ICC: tag table: %1 entries do not fit the profile's %2 bytes")
                            .arg(count)
                            .arg(profileSize)};

    std::vector<IccTagEntry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const qsizetype at = kIccHeaderSize + 4 + qsizetype(i) * 12;
        const IccTagEntry entry {BigEndian32(profile, at), BigEndian32(profile, at + 4), BigEndian32(profile, at + 8)};
        if (!inProfile(entry.offset, entry.size))
            return Failure {
                LocalText("IccTagOutside",
                          "ICC: tag table: tag '%1' at %2 with %3 bytes lies outside the profile's %4 bytes")
                    .arg(FourCharCodeToString(entry.signature))
                    .arg(entry.offset)
                    .arg(entry.size)
                    .arg(profileSize)};
        entries.push_back(entry);
    }
    return entries;
}

Result<std::vector<MlucRecord>> ParseMlucRecords(QByteArrayView element)
{
    if (element.size() < 16)
        return Failure {
            LocalText("IccMlucTooShort", "ICC: 'mluc' element of %1 bytes is too short").arg(element.size())};
    const uint32_t count = BigEndian32(element, 8);
    const uint32_t recordSize = BigEndian32(element, 12);
    // A record holds at least language, country, length and offset.
    if (count > 0 && recordSize < 12)
        return Failure {LocalText("IccMlucRecordSize", "ICC: 'mluc' record size %1 is too small").arg(recordSize)};
    if (!Holds(element, 16, uint64_t(count) * recordSize))
        return Failure {
            LocalText("IccMlucRecordsTooLong", "ICC: 'mluc' %1 records of %2 bytes do not fit the element's %3 bytes")
                .arg(count)
                .arg(recordSize)
                .arg(element.size())};

    std::vector<MlucRecord> records;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const qsizetype at = 16 + qsizetype(i) * recordSize;
        MlucRecord record;
        record.language = element.sliced(at, 2).toByteArray();
        record.country = element.sliced(at + 2, 2).toByteArray();
        record.length = BigEndian32(element, at + 4);
        record.offset = BigEndian32(element, at + 8);
        if (!Holds(element, record.offset, record.length))
            return Failure {
                LocalText("IccMlucRecordOutside",
                          "ICC: 'mluc' record %1 points at %2 bytes from %3, outside the element's %4 bytes")
                    .arg(i)
                    .arg(record.length)
                    .arg(record.offset)
                    .arg(element.size())};
        records.push_back(record);
    }
    return records;
}

int ChooseMlucRecord(const std::vector<MlucRecord>& records, const QString& language, const QString& country)
{
    const QByteArray userLanguage = language.toLatin1();
    const QByteArray userCountry = country.toLatin1();
    int chosen = -1;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].language == userLanguage && records[i].country == userCountry)
            chosen = int(i);
    }
    if (chosen >= 0)
        return chosen;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].language == userLanguage)
            return int(i);
    }
    return records.empty() ? -1 : 0;
}

Result<QString> DecodeTagText(QByteArrayView element, const QString& language, const QString& country)
{
    if (element.size() < 4)
        return Failure {LocalText("IccNoType", "ICC: tag element of %1 bytes has no type").arg(element.size())};
    switch (BigEndian32(element, 0)) {
    case FourCharCode("desc"): return DecodeTextDescription(element);
    case FourCharCode("text"): return DecodeText(element);
    case FourCharCode("mluc"): return DecodeMultiLocalized(element, language, country);
    default: return QString(kUnknownType);
    }
}

Result<IccFileFacts> ReadIccBytes(QByteArrayView file, const QString& language, const QString& country)
{
    const ByteSource source = [file](uint64_t offset, char* into, size_t length) {
        if (!Holds(file, offset, length))
            return false;
        std::memcpy(into, file.constData() + offset, length);
        return true;
    };
    return ReadIccSource(source, uint64_t(file.size()), language, country);
}

Result<IccFileFacts> ReadIccFile(const QString& path, const QString& language, const QString& country)
{
    const RegularFile file(path);
    if (!file.IsOpen())
        return Failure {file.Error()};
    const ByteSource source = [&file](uint64_t offset, char* into, size_t length) {
        return file.ReadAt(offset, into, length);
    };
    return ReadIccSource(source, file.Size(), language, country);
}
