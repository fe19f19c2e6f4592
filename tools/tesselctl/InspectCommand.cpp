// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl inspect FILE... [--json]: what the ICC reader finds in each file.

#include "Command.h"
#include "CommandText.h"
#include "JsonOutput.h"

#include "base/FourCharCode.h"
#include "profile/ColorProfile.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Null when the header holds no real date (writers leave it all zero).
QString DateText(const ProfileDateTime& date)
{
    // Impossible dates such as 30 February fail here too, not just zeros. The time of day is not
    // looked at.
    if (!QDate(date.year, date.month, date.day).isValid())
        return {};
    // Padded with zeros to a fixed width: year 2024, month 3, day 7 give "2024-03-07".
    return QStringLiteral("%1-%2-%3")
        .arg(date.year, 4, 10, QLatin1Char('0'))
        .arg(date.month, 2, 10, QLatin1Char('0'))
        .arg(date.day, 2, 10, QLatin1Char('0'));
}

// Every report has the same members, whether or not the file could be read, so a script can look
// up each key without testing for it first.
QJsonObject Facts(const QString& given, const ColorProfile& profile)
{
    const bool valid = profile.IsValidFile();
    const QJsonValue null(QJsonValue::Null);
    QJsonObject facts;
    facts.insert(QStringLiteral("file"), given);
    facts.insert(QStringLiteral("valid"), valid);
    // Numbers and codes from the header are given only for a valid file. Otherwise they are null,
    // so that a leftover 0 is not taken for a real size or version.
    facts.insert(QStringLiteral("size"), valid ? QJsonValue(qint64(profile.GetSize())) : null);
    facts.insert(QStringLiteral("version"), valid ? QJsonValue(VersionText(profile.GetVersion())) : null);
    facts.insert(QStringLiteral("deviceClass"),
                 valid ? QJsonValue(TrimmedCode(FourCharCodeToString(profile.GetDeviceClassSignature()))) : null);
    facts.insert(QStringLiteral("colorSpace"),
                 valid ? QJsonValue(TrimmedCode(FourCharCodeToString(profile.GetColorSpaceSignature()))) : null);
    facts.insert(QStringLiteral("kind"), StringOrNull(KindWord(profile.GetZanType())));
    // A separate check from "valid": this one affects neither the null members nor the exit
    // status.
    facts.insert(QStringLiteral("acceptable"), profile.IsValidProfile());
    facts.insert(QStringLiteral("description"), StringOrNull(profile.GetDescription()));
    facts.insert(QStringLiteral("copyright"), StringOrNull(profile.GetCopyright()));
    facts.insert(QStringLiteral("created"), StringOrNull(valid ? DateText(profile.GetCreationDate()) : QString()));
    return facts;
}

QString PlainReport(const QString& given, const ColorProfile& profile)
{
    // An unusable file gets this one line with the reason, and none of the header getters below
    // are called for it.
    if (!profile.IsValidFile())
        return Text("CtlNotUsable").arg(PlainText(given), PlainText(profile.GetReadFailure())) + QLatin1Char('\n');

    // The major version is in the top byte, and the two minor digits are in the next two groups of
    // four bits. 0x04300000 gives 4, 3 and 0, shown as "4.3.0" in the brackets.
    const uint32_t version = profile.GetVersion();
    const QString kind = KindWord(profile.GetZanType());
    const QString created = DateText(profile.GetCreationDate());
    return QStringLiteral("%1:\n").arg(PlainText(given))
        + FieldLines(
               {
                   {Text("CtlInspectDescription"), PlainText(profile.GetDescription())},
                   {Text("CtlInspectCopyright"), PlainText(profile.GetCopyright())},
                   {Text("CtlInspectDeviceClass"), FourCharCodeToString(profile.GetDeviceClassSignature())},
                   {Text("CtlInspectColourSpace"), FourCharCodeToString(profile.GetColorSpaceSignature())},
                   {Text("CtlInspectVersion"),
                    QStringLiteral("%1 (%2.%3.%4)")
                        .arg(VersionText(version))
                        .arg(version >> 24)
                        .arg((version >> 20) & 0xF)
                        .arg((version >> 16) & 0xF)},
                   {Text("CtlInspectSize"), Text("CtlInspectBytes").arg(profile.GetSize())},
                   {Text("CtlInspectCreated"), created.isNull() ? Text("CtlUnknown") : created},
                   {Text("CtlInspectKind"), kind.isNull() ? Text("CtlNone") : kind},
                   {Text("CtlInspectAcceptable"), Text(profile.IsValidProfile() ? "CtlYes" : "CtlNo")},
               },
               QStringLiteral("  "));
}

int Inspect(const CommandArguments& arguments)
{
    const bool json = JsonOutput();
    const QStringList& files = arguments.positional;

    // Goes false at the first bad file and stays so, but the loop carries on: the remaining files
    // are still reported, and the exit status speaks for them all.
    bool allValid = true;
    QJsonArray reports;
    for (const QString& file : files) {
        const ColorProfile profile(file);
        allValid = allValid && profile.IsValidFile();
        if (json)
            reports.append(Facts(file, profile));
        else
            PrintOut(PlainReport(file, profile));
    }
    // Set in plain mode as well, where the array is empty and the JSON object is not printed.
    SetJsonField(QStringLiteral("files"), reports);
    // Without this note the JSON code would be the general "bad-arguments" that belongs to the
    // status. The empty message becomes null there.
    if (!allValid)
        NoteOutcome(kExitBadArguments, QStringLiteral("not-a-profile"), QString());
    return allValid ? kExitDone : kExitBadArguments;
}

// The kFile hint is what makes the shell completions offer profile files after this command.
const CommandRegistration kInspect({QStringLiteral("inspect"),
                                    "CtlInspectSummary",
                                    PrinterUse::kNone,
                                    {},
                                    {QStringLiteral("FILE..."), "CtlArgInspectFiles", ValueHint::kFile, 1, -1},
                                    Inspect});

} // namespace
