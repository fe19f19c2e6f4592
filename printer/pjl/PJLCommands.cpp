// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pjl/PJLCommands.h"

#include "base/TesselInfo.h"

namespace {

// Adds only the prefix and the line end. The text goes in unescaped, so a CR LF inside it would
// end the command early.
QByteArray Line(const QByteArray& text) { return "@PJL " + text + "\r\n"; }

// The printer's directories as the configuration names them
// ("ZanPrinterPaths"), read once: entry 0 is the parent, entry kind + 1 the
// kind's own directory below it ("\rgb"). The profile's own names are built
// from the same entries, so uploads, deletes and created directories agree.
struct PrinterLayout {
    QByteArray parent;
    QByteArray kinds[4];
};

const PrinterLayout& Layout()
{
    // The lambda runs on the first call only, and C++ makes that initialisation thread-safe. A
    // configuration changed later in the process is not picked up.
    static const PrinterLayout layout = [] {
        TesselInfo info;
        PrinterLayout read;
        read.parent = info.GetPrinterPath(0).toUtf8();
        for (int kind = 0; kind < 4; ++kind)
            read.kinds[kind] = info.GetPrinterPath(kind + 1).toUtf8();
        return read;
    }();
    return layout;
}

QByteArray Quoted(const QByteArray& name) { return '"' + name + '"'; }

} // namespace

QByteArray PJLEchoCommand(uint32_t tickCount)
{
    return Line("ECHO Morvane ICC Profile Downloader " + QByteArray::number(tickCount));
}

QByteArray PJLCatalogueCommand(uint16_t highestID)
{
    return Line("ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Start=1 End=" + QByteArray::number(highestID)
                + "\"");
}

// An empty word marks a kind outside the four, and PJLProfileIDCheckCommand then builds no
// command.
QByteArray ProfileIDCheckKindWord(ZanType kind)
{
    switch (kind) {
    case kZanTypeRGB: return "RGB";
    case kZanTypePrinter: return "PRINTER";
    case kZanTypeCMYKSim: return "CMYK";
    case kZanTypeCMYKLink:
        // Not the "LINKED" of the catalogue heads and the directory.
        return "LINK";
    default: return {};
    }
}

QByteArray PJLProfileIDCheckCommand(ZanType kind, int32_t profileID)
{
    const QByteArray word = ProfileIDCheckKindWord(kind);
    if (word.isEmpty())
        return {};
    // The same number bounds both ends, so the range holds one profile: 5 gives "Start=5 End=5".
    const QByteArray number = QByteArray::number(profileID);
    return Line("ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Kind=" + word + " Start=" + number
                + " End=" + number + "\"");
}

QByteArray ProfileParentDirectory() { return Layout().parent; }

QByteArray ProfileDirectoryWord(ZanType kind)
{
    if (!IsKnownZanType(kind))
        return {};
    const QByteArray& entry = Layout().kinds[kind];
    // Drops one leading backslash, so "\rgb" gives "rgb"; an entry without one is returned whole.
    return entry.startsWith('\\') ? entry.mid(1) : entry;
}

QByteArray ProfileDirectory(ZanType kind)
{
    // Without the test for an empty entry the result would be the parent itself, and a delete
    // pattern built on it would reach outside the kind's directory.
    if (!IsKnownZanType(kind) || Layout().kinds[kind].isEmpty())
        return {};
    return Layout().parent + Layout().kinds[kind];
}

QByteArray ProfileDeletePattern(ZanType kind, int32_t profileID)
{
    const QByteArray directory = ProfileDirectory(kind);
    if (directory.isEmpty())
        return {};
    // The underscore ends the number, so the pattern for 5 does not take in the files of 51.
    return directory + '\\' + QByteArray::number(profileID) + "_*";
}

QByteArray ProfileDeletePatternForName(const QByteArray& profileName)
{
    static const QByteArray kSuffix("_Pro_icc");
    if (!profileName.endsWith(kSuffix))
        return {};
    const qsizetype numberEnd = profileName.size() - kSuffix.size();
    // For "a\rgb\5_Pro_icc" numberEnd is 7, the last backslash before it is at 5 and numberStart
    // is 6. With no backslash, -1 + 1 gives 0, which is refused below.
    const qsizetype numberStart = profileName.lastIndexOf('\\', numberEnd - 1) + 1;
    if (numberStart <= 0 || numberStart == numberEnd)
        return {};
    for (qsizetype i = numberStart; i < numberEnd; ++i) {
        if (profileName[i] < '0' || profileName[i] > '9')
            return {};
    }
    return profileName.left(numberEnd) + "_*";
}

bool IsSafePJLName(const QByteArray& name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"')
            return false;
    }
    return true;
}

QByteArray PJLDownloadCommand(uint32_t size, const QByteArray& name)
{
    return Line("FSDOWNLOAD FORMAT:BINARY SIZE=" + QByteArray::number(size) + " NAME=" + Quoted(name));
}

QByteArray PJLDirectoryListCommand(const QByteArray& directory)
{
    // Covers entries 1 to 1000 of the directory; later ones are not asked for.
    return Line("FSDIRLIST NAME=" + Quoted(directory) + " ENTRY=1 COUNT=1000");
}

QByteArray PJLMakeDirectoryCommand(const QByteArray& directory) { return Line("FSMKDIR NAME=" + Quoted(directory)); }

QByteArray PJLDeleteCommand(const QByteArray& name) { return Line("FSDELETE NAME=" + Quoted(name)); }

// IsSafePJLName lets '*' pass and refuses the empty result of the pattern functions, so it suits
// patterns too.
QByteArray PJLWildDeleteCommand(const QByteArray& pattern) { return Line("ZANWILDFSDELETE NAME=" + Quoted(pattern)); }
