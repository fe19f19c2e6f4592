#include "profile/ColorProfile.h"

#include "base/FourCharCode.h"
#include "base/TesselInfo.h"
#include "profile/IccReader.h"
#include "profile/UserLocale.h"

#include <QDate>
#include <QFileInfo>

namespace {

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
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.replace(QLatin1String("dddd"), QLatin1String("ddd"));
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return locale.toString(date, format);
}

} // namespace

ColorProfile::ColorProfile() = default;

ColorProfile::ColorProfile(const QString& filePath)
    : mFilePath(QFileInfo(filePath).absoluteFilePath())
{
    ReadFile();
}

ColorProfile::~ColorProfile() = default;

void ColorProfile::SetBundle(const Bundle* bundle)
{
    mBundle = bundle;
    mColorSpaceText.clear();
    mDeviceClassText.clear();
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
    if ((mDeviceClass == kClassInput || mDeviceClass == kClassDisplay) && mColorSpace == kSpaceRGB)
        SetZanType(kZanTypeRGB);
    else if (mDeviceClass == kClassOutput && mColorSpace == kSpaceCMYK)
        SetZanType(kZanTypeCMYKSim);
    else if (mColorSpace == kSpaceCMY)
        SetZanType(kZanTypeCMYKSim);
    else if (mDeviceClass == kClassLink && mColorSpace == kSpaceCMYK)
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
    if (mColorSpace == kSpaceRGB)
        return mDeviceClass == kClassInput || mDeviceClass == kClassDisplay;
    if (mColorSpace == kSpaceCMYK || mColorSpace == kSpaceCMY)
        return mDeviceClass == kClassInput || mDeviceClass == kClassOutput || mDeviceClass == kClassLink;
    return false;
}

bool ColorProfile::IsValidVersion(uint32_t minimum, uint32_t maximum) const
{
    return mValidFile && minimum <= mVersion && mVersion <= maximum;
}

const QString& ColorProfile::GetDate() const
{
    if (mDateText.isNull()) {
        const QDate date(mCreationDate.year, mCreationDate.month, mCreationDate.day);
        // An impossible date shows as nothing rather than as a guess.
        mDateText = date.isValid() ? AbbreviatedDate(date, CurrentUserLocale().dateLocale) : QLatin1String("");
    }
    return mDateText;
}

const QString& ColorProfile::GetColorSpace() const
{
    if (mColorSpaceText.isNull()) {
        int index = 3;
        if (mColorSpace == kSpaceRGB)
            index = 0;
        else if (mColorSpace == kSpaceCMYK)
            index = 1;
        else if (mColorSpace == kSpaceCMY)
            index = 2;
        mColorSpaceText = TesselInfo(mBundle).GetColorSpace(index);
    }
    return mColorSpaceText;
}

const QString& ColorProfile::GetDeviceClass() const
{
    if (mDeviceClassText.isNull()) {
        int index = 4;
        if (mDeviceClass == kClassInput)
            index = 0;
        else if (mDeviceClass == kClassDisplay)
            index = 1;
        else if (mDeviceClass == kClassOutput)
            index = 2;
        else if (mDeviceClass == kClassLink)
            index = 3;
        mDeviceClassText = TesselInfo(mBundle).GetDeviceClass(index);
    }
    return mDeviceClassText;
}

QByteArray ColorProfile::GetProfileBytes() const
{
    if (mFilePath.isEmpty() || mSize == 0)
        return {};
    // A file still mapped shows in its pages what it holds now; a file
    // replaced or cut short is mapped (or refused) afresh.
    if (mMappings.empty() || mMappings.back()->Bytes().size() != qsizetype(mSize)
        || !mMappings.back()->StillMaps(mFilePath)) {
        auto mapping = IccFileMapping::Map(mFilePath, mSize);
        if (!mapping)
            return {};
        mMappings.push_back(*mapping);
    }
    const QByteArrayView bytes = mMappings.back()->Bytes();
    return QByteArray::fromRawData(bytes.constData(), bytes.size());
}

void ColorProfile::ReadFile()
{
    // The name shows even when the file turns out not to be a profile.
    mFileName = QFileInfo(mFilePath).fileName();
    mValidFile = false;
    mSize = mVersion = mDeviceClass = mColorSpace = 0;
    mCreationDate = {};
    mDescription = mCopyright = QString();
    mDateText = mColorSpaceText = mDeviceClassText = QString();

    const UserLocale& locale = CurrentUserLocale();
    auto facts = ReadIccFile(mFilePath, locale.language, locale.country);
    if (!facts) {
        mReadFailure = facts.reason();
        return;
    }
    mReadFailure = QString();
    mSize = facts->header.size;
    mVersion = facts->header.version;
    mDeviceClass = facts->header.deviceClass;
    mColorSpace = facts->header.colorSpace;
    mCreationDate = facts->header.created;
    mDescription = facts->description;
    mCopyright = facts->copyright;
    SetZanType();
    mValidFile = true;
}
