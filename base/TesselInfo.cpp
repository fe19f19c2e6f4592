// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TesselInfo.h"

#include "base/Bundle.h"

namespace {
// Top-level keys of the information dictionary. Each names an array read by index, except
// kMaxProfileID, which names a single number.
const QString kTabs = QStringLiteral("ZanJapaneseTabs");
const QString kExtensions = QStringLiteral("ZanProfileExtensions");
const QString kSysDescriptions = QStringLiteral("ZanSysDescriptions");
const QString kHelpPages = QStringLiteral("ZanHelpPages");
const QString kNavLabels = QStringLiteral("ZanNavLabels");
const QString kColorSpaces = QStringLiteral("ZanColorSpaces");
const QString kDeviceClasses = QStringLiteral("ZanDeviceClasses");
const QString kTypes = QStringLiteral("ZanTypes");
const QString kDownloadInfo = QStringLiteral("ZanDownloadInfo");
const QString kPrinterPaths = QStringLiteral("ZanPrinterPaths");
const QString kMaxProfileID = QStringLiteral("ZanMaxProfileID");
} // namespace

// Replaces the base's cached, nested dictionary with the whole one, so that the inherited key
// readers find top-level entries such as kMaxProfileID.
QJsonObject TesselInfo::GetDictionary() { return GetBundle().InfoDictionary(); }

QStringList TesselInfo::CopyJTabNames()
{
    // Entries go through the same second lookup as every string reader, so
    // they may name localised titles.
    QStringList names;
    // Fetched here only for its length; a missing key gives an empty list. An entry that is not a
    // string still adds "", so positions in the list match those in the array.
    const QJsonArray tabs = GetArray(kTabs);
    for (qsizetype i = 0; i < tabs.size(); ++i)
        names.append(GetStringFromArray(kTabs, static_cast<int>(i)));
    return names;
}

// Indexes run from 0 to GetExtensionCount() - 1; both calls read the same array.
QString TesselInfo::GetExtension(int index) { return GetStringFromArray(kExtensions, index); }
uint16_t TesselInfo::GetExtensionCount() { return GetArrayCount(kExtensions); }
QString TesselInfo::GetSysDescription(int index) { return GetStringFromArray(kSysDescriptions, index); }
uint16_t TesselInfo::GetSysDescriptionCount() { return GetArrayCount(kSysDescriptions); }
QString TesselInfo::GetHelpName(int index) { return GetStringFromArray(kHelpPages, index); }
uint16_t TesselInfo::GetHelpNameCount() { return GetArrayCount(kHelpPages); }
// This reader and those below it have no matching count here, and "" may be an entry as well as
// the end of the array.
QString TesselInfo::GetLabel(int index) { return GetStringFromArray(kNavLabels, index); }
QString TesselInfo::GetColorSpace(int index) { return GetStringFromArray(kColorSpaces, index); }
QString TesselInfo::GetDeviceClass(int index) { return GetStringFromArray(kDeviceClasses, index); }
QString TesselInfo::GetProfileType(int index) { return GetStringFromArray(kTypes, index); }
QString TesselInfo::GetDownloadInfo(int index) { return GetStringFromArray(kDownloadInfo, index); }
QString TesselInfo::GetPrinterPath(int index) { return GetStringFromArray(kPrinterPaths, index); }

uint16_t TesselInfo::GetProfileIDMax(const Bundle* bundle)
{
    // A null bundle reads the main one. GetUInt16 goes through the GetDictionary() override above
    // and clamps, so a configured 70000 reads as 65535.
    TesselInfo info(bundle);
    return info.GetUInt16(kMaxProfileID);
}
