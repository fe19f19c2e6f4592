// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ColorProfile.h"

#include "base/FourCharCode.h"
#include "base/TesselInfo.h"
#include "profile/IccReader.h"
#include "profile/RegularFile.h"
#include "profile/UserLocale.h"

#include <QDate>
#include <QFileInfo>

namespace {

// Fills a profile record from a file or from memory, classifies it by its header signatures and
// hands its bytes out for upload. Both ways of reading end in TakeFacts, which clears the previous
// header facts before it stores new ones. Later requests for the bytes open the file afresh and
// compare its header with those facts. Display texts are cached, with a null string meaning "not
// computed yet", so whatever changes the source of a text has to null it.
constexpr uint32_t kSpaceRGB = FourCharCode("RGB ");
constexpr uint32_t kSpaceCMYK = FourCharCode("CMYK");
constexpr uint32_t kSpaceCMY = FourCharCode("CMY ");
constexpr uint32_t kClassInput = FourCharCode("scnr");
constexpr uint32_t kClassDisplay = FourCharCode("mntr");
constexpr uint32_t kClassOutput = FourCharCode("prtr");
constexpr uint32_t kClassLink = FourCharCode("link");

// The locale's long date with abbreviated weekday and month names
// ("Tue, Mar 14, 2023"); Qt's short format drops the names altogether.
QString AbbreviatedDate(const QDate& date, const QLocale& locale)
{
    // A long format of "dddd, MMMM d, yyyy" has its weekday at index 0, skips the bracket step and
    // ends as "ddd, MMM d, yyyy".
    QString format = locale.dateFormat(QLocale::LongFormat);
    // A weekday written straight after the day ("2023年3月2日木") reads as
    // part of it; it goes in brackets there ("2023年3月2日(木)").
    const qsizetype weekday = format.indexOf(QLatin1String("dddd"));
    // The test against 0 comes first because weekday - 1 is no valid index when the format starts
    // with the weekday or has none (-1). A space or comma before the weekday is not a letter, so
    // such formats get no brackets.
    if (weekday > 0 && format.at(weekday - 1).isLetter() && format.mid(weekday, 5) != QLatin1String("ddddd"))
        format.replace(weekday, 4, QLatin1String("(ddd)"));
    format.replace(QLatin1String("dddd"), QLatin1String("ddd"));
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return locale.toString(date, format);
}

} // namespace

// The getters return references, so a record without a LocalFile needs a null string that outlives
// the call.
const QString ColorProfile::kNoText;

ColorProfile::ColorProfile() = default;

ColorProfile::ColorProfile(const QString& filePath)
{
    // An absolute path keeps GetProfileData opening the same path even if the working directory
    // changes after this read.
    File().filePath = QFileInfo(filePath).absoluteFilePath();
    ReadFile();
}

ColorProfile::~ColorProfile() = default;

ColorProfile::LocalFile& ColorProfile::File() const
{
    // Const getters reach this too, so asking a catalogue record for its date, colour space or
    // device class text allocates the part it otherwise does without.
    if (!mFile)
        mFile = std::make_unique<LocalFile>();
    return *mFile;
}

void ColorProfile::SetBundle(const Bundle* bundle)
{
    mBundle = bundle;
    // Tested directly rather than through File(), which would allocate a LocalFile just to clear
    // it. The date text stays, since it depends on the locale and not on the bundle.
    if (mFile) {
        mFile->colorSpaceText.clear();
        mFile->deviceClassText.clear();
    }
    mZanTypeText.clear();
}

void ColorProfile::SetZanType(ZanType kind)
{
    if (kind != mZanType && !mZanTypeText.isNull())
        mZanTypeText = QString();
    mZanType = kind;
}

void ColorProfile::SetZanType()
{
    const uint32_t deviceClass = GetDeviceClassSignature();
    const uint32_t colorSpace = GetColorSpaceSignature();
    // The order of the tests matters for CMY, which becomes a CMYK simulation whatever its device
    // class, even a link. CMYK depends on the class: "prtr" gives the simulation, "link" the link,
    // and "scnr" matches no branch although IsValidProfile accepts it.
    if ((deviceClass == kClassInput || deviceClass == kClassDisplay) && colorSpace == kSpaceRGB)
        SetZanType(kZanTypeRGB);
    else if (deviceClass == kClassOutput && colorSpace == kSpaceCMYK)
        SetZanType(kZanTypeCMYKSim);
    else if (colorSpace == kSpaceCMY)
        SetZanType(kZanTypeCMYKSim);
    else if (deviceClass == kClassLink && colorSpace == kSpaceCMYK)
        SetZanType(kZanTypeCMYKLink);
}

void ColorProfile::SetProfileID(uint32_t profileID)
{
    if (profileID != mProfileID && !mIDText.isNull())
        mIDText = QString();
    mProfileID = profileID;
}

bool ColorProfile::IsValidProfile() const
{
    if (!mValidFile)
        return false;
    const uint32_t deviceClass = GetDeviceClassSignature();
    const uint32_t colorSpace = GetColorSpaceSignature();
    if (colorSpace == kSpaceRGB)
        return deviceClass == kClassInput || deviceClass == kClassDisplay;
    if (colorSpace == kSpaceCMYK || colorSpace == kSpaceCMY)
        return deviceClass == kClassInput || deviceClass == kClassOutput || deviceClass == kClassLink;
    return false;
}

bool ColorProfile::IsValidVersion(uint32_t minimum, uint32_t maximum) const
{
    // The flag is needed besides the range, because an unread record has version 0, which a
    // minimum of 0 would let through.
    return mValidFile && minimum <= GetVersion() && GetVersion() <= maximum;
}

const QString& ColorProfile::GetDate() const
{
    QString& dateText = File().dateText;
    // An impossible date is stored as an empty string, not a null one, so it counts as computed
    // and is not worked out again. A record never read has the date 0-0-0 and ends up there too.
    if (dateText.isNull()) {
        const QDate date(mCreationDate.year, mCreationDate.month, mCreationDate.day);
        // An impossible date shows as nothing rather than as a guess.
        dateText = date.isValid() ? AbbreviatedDate(date, CurrentUserLocale().dateLocale) : QLatin1String("");
    }
    return dateText;
}

const QString& ColorProfile::GetColorSpace() const
{
    QString& colorSpaceText = File().colorSpaceText;
    const uint32_t colorSpace = GetColorSpaceSignature();
    if (colorSpaceText.isNull()) {
        // The index picks the configured name by position, so the entries must keep the order RGB,
        // CMYK, CMY, other. An unread record has signature 0 and takes the last.
        int index = 3;
        if (colorSpace == kSpaceRGB)
            index = 0;
        else if (colorSpace == kSpaceCMYK)
            index = 1;
        else if (colorSpace == kSpaceCMY)
            index = 2;
        colorSpaceText = TesselInfo(mBundle).GetColorSpace(index);
    }
    return colorSpaceText;
}

const QString& ColorProfile::GetDeviceClass() const
{
    QString& deviceClassText = File().deviceClassText;
    const uint32_t deviceClass = GetDeviceClassSignature();
    if (deviceClassText.isNull()) {
        int index = 4;
        if (deviceClass == kClassInput)
            index = 0;
        else if (deviceClass == kClassDisplay)
            index = 1;
        else if (deviceClass == kClassOutput)
            index = 2;
        else if (deviceClass == kClassLink)
            index = 3;
        deviceClassText = TesselInfo(mBundle).GetDeviceClass(index);
    }
    return deviceClassText;
}

QByteArray ColorProfile::GetProfileBytes() const
{
    const ProfileData data = GetProfileData();
    if (data.isNull())
        return {};
    QByteArray bytes(data.size(), Qt::Uninitialized);
    // The buffer starts uninitialized, so a failed read returns a null array instead of whatever
    // was in it.
    if (!data.Read(0, bytes.size(), bytes.data()))
        return {};
    return bytes;
}

ProfileData ColorProfile::GetProfileData() const
{
    // A record filled from memory stops here for want of a path, and one whose read failed because
    // its size is 0.
    if (!mFile || mFile->filePath.isEmpty() || mFile->size == 0)
        return {};
    auto file = std::make_shared<const RegularFile>(mFile->filePath);
    QByteArray header(kIccHeaderSize, Qt::Uninitialized);
    // The order counts: the header buffer holds nothing usable until ReadAt has succeeded. A file
    // longer than the stated size passes, and only that many bytes are handed on.
    if (!file->IsOpen() || file->Size() < mFile->size || !file->ReadAt(0, header.data(), size_t(header.size()))
        || !IsCheckedHeader(header, qint64(file->Size())))
        return {};
    return ProfileData(std::move(file), mFile->size);
}

bool ColorProfile::IsCheckedHeader(QByteArrayView header, qint64 fileSize) const
{
    // The file may have been replaced since the check: what goes out must
    // be the profile that was checked, at the size its header states.
    const auto parsed = ParseIccHeader(header, fileSize);
    // mFile is used without a test, so callers must have made sure it exists, as GetProfileData
    // does.
    return parsed && parsed->size == mFile->size && parsed->version == mFile->version
        && parsed->deviceClass == mFile->deviceClass && parsed->colorSpace == mFile->colorSpace
        && parsed->created == mCreationDate;
}

void ColorProfile::ReadFile()
{
    // The name shows even when the file turns out not to be a profile.
    mFileName = QFileInfo(File().filePath).fileName();
    const UserLocale& locale = CurrentUserLocale();
    TakeFacts(ReadIccFile(File().filePath, locale.language, locale.country));
}

void ColorProfile::ReadBytes(QByteArrayView bytes)
{
    File().filePath.clear();
    const UserLocale& locale = CurrentUserLocale();
    TakeFacts(ReadIccBytes(bytes, locale.language, locale.country));
}

void ColorProfile::TakeFacts(const Result<IccFileFacts>& facts)
{
    LocalFile& file = File();
    // Cleared before the outcome is looked at, so a failed reread cannot leave the size or texts
    // of the earlier profile behind.
    mValidFile = false;
    file.size = file.version = file.deviceClass = file.colorSpace = 0;
    mCreationDate = {};
    file.description = file.copyright = QString();
    file.dateText = file.colorSpaceText = file.deviceClassText = QString();
    if (!facts) {
        file.readFailure = facts.reason();
        return;
    }
    file.readFailure = QString();
    file.size = facts->header.size;
    file.version = facts->header.version;
    file.deviceClass = facts->header.deviceClass;
    file.colorSpace = facts->header.colorSpace;
    mCreationDate = facts->header.created;
    file.description = facts->description;
    file.copyright = facts->copyright;
    // Must follow the two signatures above, which it reads back through the getters. A combination
    // without a kind of its own keeps the kind the record already had.
    SetZanType();
    mValidFile = true;
}
