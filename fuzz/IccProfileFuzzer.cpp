// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a local profile file: opening, every getter, the kind
// derivation, the checks, the display texts, the names and the info text.

#include "profile/ColorProfile.h"
#include "profile/IccReader.h"

#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

// One file per process, rewritten for each input, on a memory file system
// when there is one: the constructor reads through the file path as the
// add flow does.
const QString& ScratchPath()
{
    static const QString sPath = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return QStringLiteral("%1/tessel-fuzz-icc-%2.icc").arg(QLatin1String(dir)).arg(getpid());
    }();
    return sPath;
}

void Exercise(ColorProfile& profile)
{
    profile.SetZanType();
    (void)profile.IsValidFile();
    (void)profile.IsValidProfile();
    (void)profile.IsValidVersion(0x02000000, 0x04400000);
    (void)profile.GetDate();
    (void)profile.GetColorSpace();
    (void)profile.GetDeviceClass();
    (void)profile.GetDescription();
    (void)profile.GetCopyright();
    (void)profile.GetZanTypeAsString();
    (void)profile.GetProfileBytes();
    profile.SetProfileID(7);
    profile.SetComments(QStringLiteral("line\r\nbreak"));
    (void)profile.GetProfileIDAsString();
    (void)profile.GetName();
    (void)profile.GetInfoName();
    (void)profile.CopyInfoDownloadString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(ScratchPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    ColorProfile profile(ScratchPath());
    Exercise(profile);
    // Every kind, so that naming runs for each directory and for none.
    for (ZanType kind : {kZanTypeRGB, kZanTypePrinter, kZanTypeCMYKSim, kZanTypeCMYKLink, kZanTypeNone}) {
        profile.SetZanType(kind);
        (void)profile.GetName();
        (void)profile.CopyInfoDownloadString();
    }

    (void)ReadIccBytes(bytes, QStringLiteral("de"), QStringLiteral("DE"));
    (void)ParseMlucRecords(QByteArrayView(bytes));
    (void)DecodeTagText(QByteArrayView(bytes), QStringLiteral("en"), QStringLiteral("US"));
    return 0;
}
