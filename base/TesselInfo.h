// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/PropertyList.h"

#include <QStringList>

// The configuration keys of this system, read from the whole information
// dictionary. A short-lived local object: construct it, ask, let it go.
// Index readers answer "" past the end of their array (see PropertyList).
class TesselInfo : public PropertyList {
public:
    using PropertyList::PropertyList;

    QString GetArrayKey() const override { return {}; }
    QString GetDictionaryKey() const override { return {}; }
    QJsonObject GetDictionary() override;
    using PropertyList::GetDictionary;

    // A new copy of the chooser's tab titles ("ZanJapaneseTabs").
    virtual QStringList CopyJTabNames();
    virtual QString GetExtension(int index);
    virtual uint16_t GetExtensionCount();
    virtual QString GetSysDescription(int index);
    virtual uint16_t GetSysDescriptionCount();
    virtual QString GetHelpName(int index);
    virtual uint16_t GetHelpNameCount();
    virtual QString GetLabel(int index);
    virtual QString GetColorSpace(int index);
    virtual QString GetDeviceClass(int index);
    virtual QString GetProfileType(int index);
    virtual QString GetDownloadInfo(int index);
    virtual QString GetPrinterPath(int index);

    // "ZanMaxProfileID"; 0 when absent.
    static uint16_t GetProfileIDMax(const Bundle* bundle = nullptr);
};
