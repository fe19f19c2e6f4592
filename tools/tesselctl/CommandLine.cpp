// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "Command.h"
#include "CommandText.h"
#include "JsonOutput.h"
#include "ManyPrinters.h"

#include "PrinterOptions.h"

#include "base/Bundle.h"
#include "printer/pjl/ProtocolLog.h"

#include <QCommandLineParser>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

// Turns the command line of tesselctl into one call of a command's function and an exit status.
// Commands enter a sorted registry while static objects are constructed, and the same option
// tables then feed the parser, the error texts and the help. RunCommandLine hands the arguments to
// Dispatch, which finds the command word, parses the rest against that command's options, checks
// them and calls the command, or RunOnManyPrinters for several hosts. The registry and the JSON
// switch are shared state: registration has to be over before a lookup, and the switch is read
// last, when the JSON document may be printed.
std::vector<CommandSpec>& Registry()
{
    // A function-local static is built at its first use, so a CommandRegistration in another
    // source file can insert into it whatever order the files' static objects are constructed in.
    static std::vector<CommandSpec> sCommands;
    return sCommands;
}

// A list on standard input holds no more (one file or host a line).
constexpr qint64 kInputListLimit = 1024 * 1024;

QString OptionText(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// "-p, --printer HOST" as help shows it.
QString OptionLabel(const OptionSpec& option)
{
    QStringList names;
    for (const QString& name : option.names)
        names.append(OptionText(name));
    QString label = names.join(QStringLiteral(", "));
    if (!option.valueName.isEmpty())
        label += QLatin1Char(' ') + option.valueName;
    return label;
}

QString OptionTable(const std::vector<OptionSpec>& options)
{
    // The widest label sets the column, and the negative width passed to arg() pads on the right.
    // In the common options "--trace FILE" is the widest with 12 characters, so "-h, --help" with
    // 10 gets two more spaces.
    qsizetype width = 0;
    for (const OptionSpec& option : options)
        width = std::max(width, OptionLabel(option).size());
    QString text;
    for (const OptionSpec& option : options)
        text += QStringLiteral("  %1  %2\n").arg(OptionLabel(option), -int(width)).arg(Text(option.descriptionKey));
    return text;
}

QString ExitStatusTable()
{
    QString text;
    for (const ExitStatusSpec& exit : ExitStatuses())
        text += QStringLiteral("  %1  %2\n").arg(exit.status).arg(Text(exit.descriptionKey));
    return text;
}

// The lines of standard input, trimmed, without blank lines and comments.
QStringList ReadInputList()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (QString line : QString::fromUtf8(input.read(kInputListLimit)).split(QLatin1Char('\n'))) {
        // Trimming comes first, so the carriage return of a CRLF line goes and an indented # still
        // marks a comment. A # further along stays part of the line.
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines.append(line);
    }
    return lines;
}

bool TakesValue(const std::vector<OptionSpec>& options, const QString& argument)
{
    for (const OptionSpec& option : options) {
        if (option.valueName.isEmpty())
            continue;
        for (const QString& name : option.names) {
            if (argument == OptionText(name))
                return true;
        }
    }
    return false;
}

// Why QCommandLineParser refused the line, in our words: its own texts are
// English only.
QString ParseFailure(const QCommandLineParser& parser, const std::vector<OptionSpec>& options,
                     const QStringList& arguments)
{
    if (!parser.unknownOptionNames().isEmpty())
        return Text("CtlUnknownOption").arg(PlainText(OptionText(parser.unknownOptionNames().first())));
    for (qsizetype i = 0; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i) {
        // The parser takes the argument after such an option as its value, whatever it looks like,
        // so a value can be missing only at the end of the line.
        if (TakesValue(options, arguments[i]) && i + 1 == arguments.size())
            return Text("CtlNeedsValue").arg(arguments[i]);
        // For "--json=1" the part before the sign is "--json", which takes no value, so that is
        // the error. An argument with a single dash is left to the general message.
        const qsizetype equals = arguments[i].indexOf(QLatin1Char('='));
        if (arguments[i].startsWith(QLatin1String("--")) && equals > 0
            && !TakesValue(options, arguments[i].left(equals)))
            return Text("CtlTakesNoValue").arg(PlainText(arguments[i].left(equals)));
    }
    return Text("CtlBadCommandLine");
}

// Where the command word stands: the first argument that is neither an
// option nor the value of one of the shared options; -1 when none.
qsizetype CommandIndex(const QStringList& arguments)
{
    // Only the shared options are known before the command is. In "-p HOST delete" the search
    // passes over HOST and returns 2; in "--kind rgb delete" it would stop at rgb, so a command's
    // own options with separate values belong after the command word.
    std::vector<OptionSpec> shared = CommonOptions();
    for (const auto* more : {&PrinterOptionSpecs(), &ManyPrinterOptionSpecs()})
        shared.insert(shared.end(), more->begin(), more->end());
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--"))
            return -1;
        if (TakesValue(shared, arguments[i])) {
            ++i;
            continue;
        }
        if (!arguments[i].startsWith(QLatin1Char('-')) || arguments[i] == QLatin1String("-"))
            return i;
    }
    return -1;
}

const OptionSpec kHelpOption {{QStringLiteral("h"), QStringLiteral("help")}, {}, "CtlOptHelp"};
const OptionSpec kVersionOption {{QStringLiteral("version")}, {}, "CtlOptVersion"};

// The value name decides whether the parser expects a value. Descriptions are left out because
// OptionTable writes the help, and repeatable is not passed on, so Dispatch checks it.
void AddOptions(QCommandLineParser& parser, const std::vector<OptionSpec>& options)
{
    for (const OptionSpec& option : options) {
        QCommandLineOption qt(option.names);
        if (!option.valueName.isEmpty())
            qt.setValueName(option.valueName);
        parser.addOption(qt);
    }
}

// The run without a command word: --help, --version, or a hint.
int RunWithoutCommand(const QStringList& arguments, bool& printed)
{
    // The shared printer options are accepted here too, so that "tesselctl -p HOST" gets the hint
    // to name a command instead of an unknown-option error.
    std::vector<OptionSpec> options = CommonOptions();
    for (const auto* more : {&PrinterOptionSpecs(), &ManyPrinterOptionSpecs()})
        options.insert(options.end(), more->begin(), more->end());
    options.push_back(kVersionOption);
    QCommandLineParser parser;
    AddOptions(parser, options);
    if (!parser.parse(QStringList {QStringLiteral("tesselctl")} + arguments))
        return UsageError({}, ParseFailure(parser, options, arguments));
    printed = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"));
    if (parser.isSet(QStringLiteral("help"))) {
        PrintOut(MainHelp());
        return kExitDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        PrintOut(QStringLiteral("tesselctl %1\n").arg(QStringLiteral(TESSEL_VERSION)));
        return kExitDone;
    }
    // CommandIndex gives up at "--", so "tesselctl -- delete" arrives here with delete as a
    // positional argument.
    if (!parser.positionalArguments().isEmpty())
        return UsageError({}, Text("CtlUnknownCommand").arg(PlainText(parser.positionalArguments().first())));
    return UsageError({}, Text("CtlNameCommand"));
}

// --trace FILE: the protocol log of the run, a line at a time, so that what
// went out before a hang or a crash is in the file.
class TraceFile final : public ProtocolLogSink {
public:
    // Only a sink that Open registered is taken out again. It has to happen before mFile is gone,
    // or the log could go on calling a destroyed object.
    ~TraceFile() override
    {
        if (mFile.isOpen())
            SetProtocolLogSink(nullptr);
    }
    // Truncates an existing file, and registers this object only once the file is open. It is
    // registered by its address, so it has to stay where it is until the destructor runs.
    bool Open(const QString& path)
    {
        mFile.setFileName(path);
        if (!mFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        SetProtocolLogSink(this);
        return true;
    }
    void LogLine(const QString& line) override
    {
        mFile.write(line.toUtf8() + '\n');
        mFile.flush();
    }

private:
    QFile mFile;
};

} // namespace

// Inserts in name order, so the list is sorted whichever static object is constructed first.
// lower_bound finds the first name not less than the new one, so a second command of the same name
// would stand before the earlier one and be the one FindCommand returns.
CommandRegistration::CommandRegistration(CommandSpec definition)
{
    auto& commands = Registry();
    const auto at = std::lower_bound(commands.begin(), commands.end(), definition.name,
                                     [](const CommandSpec& c, const QString& name) { return c.name < name; });
    commands.insert(at, std::move(definition));
}

const std::vector<CommandSpec>& Commands() { return Registry(); }

// Compares names exactly, case included, and returns null when none fits. The pointer leads into
// the registry's vector, so a later registration can invalidate it.
const CommandSpec* FindCommand(const QString& name)
{
    for (const CommandSpec& command : Registry()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

const std::vector<OptionSpec>& CommonOptions()
{
    // Built on the first call, which copies kHelpOption; that call must therefore come after this
    // file's own static objects are constructed.
    static const std::vector<OptionSpec> sOptions = {
        {{QStringLiteral("json")}, {}, "CtlOptJson"},
        {{QStringLiteral("trace")}, QStringLiteral("FILE"), "CtlOptTrace", ValueHint::kFile},
        kHelpOption,
    };
    return sOptions;
}

const std::vector<OptionSpec>& PrinterOptionSpecs()
{
    static const std::vector<OptionSpec> sOptions = {
        {{QStringLiteral("p")}, QStringLiteral("HOST"), "CtlOptPrinter", ValueHint::kHost, true},
        {{QStringLiteral("usb")}, QStringLiteral("ADDRESS"), "CtlOptUsb", ValueHint::kText},
        {{QStringLiteral("timeout")}, QStringLiteral("SECONDS"), "CtlOptTimeout", ValueHint::kNumber},
    };
    return sOptions;
}

const std::vector<OptionSpec>& ManyPrinterOptionSpecs()
{
    static const std::vector<OptionSpec> sOptions = {
        {{QStringLiteral("printers")}, QStringLiteral("FILE"), "CtlOptPrinters", ValueHint::kFile},
        {{QStringLiteral("jobs")}, QStringLiteral("N"), "CtlOptJobs", ValueHint::kNumber},
    };
    return sOptions;
}

// A kMany command gets both printer tables, since it passes both tests. discover, with kNone, gets
// its four options and the three common ones, seven in all, so its own --usb flag does not meet
// the shared --usb ADDRESS.
std::vector<OptionSpec> OptionsOf(const CommandSpec& command)
{
    std::vector<OptionSpec> options = command.options;
    if (command.printer != PrinterUse::kNone)
        options.insert(options.end(), PrinterOptionSpecs().begin(), PrinterOptionSpecs().end());
    if (command.printer == PrinterUse::kMany)
        options.insert(options.end(), ManyPrinterOptionSpecs().begin(), ManyPrinterOptionSpecs().end());
    options.insert(options.end(), CommonOptions().begin(), CommonOptions().end());
    return options;
}

const std::vector<ExitStatusSpec>& ExitStatuses()
{
    static const std::vector<ExitStatusSpec> sStatuses = {
        {kExitDone, "done", "CtlExitDone"},
        {kExitBadArguments, "bad-arguments", "CtlExitBadArguments"},
        {kExitPrinterUnavailable, "printer-unavailable", "CtlExitPrinterUnavailable"},
        {kExitNotAcceptable, "profile-not-acceptable", "CtlExitNotAcceptable"},
        {kExitNumberUsed, "number-used", "CtlExitNumberUsed"},
        {kExitPrinterRefused, "printer-refused", "CtlExitPrinterRefused"},
        {kExitNotStored, "not-stored", "CtlExitNotStored"},
    };
    return sStatuses;
}

QString Text(const char* key) { return Bundle::Main().CopyLocalizedString(QString::fromLatin1(key)); }

QString TextLine(const char* key) { return Text(key) + QLatin1Char('\n'); }

int UsageError(const QString& command, const QString& message)
{
    const QString program = command.isEmpty() ? QStringLiteral("tesselctl") : QStringLiteral("tesselctl ") + command;
    // The three texts go in with one arg() call, so a "%1" in a message that quotes the user is
    // not replaced in turn.
    PrintError(QStringLiteral("%1: %2 %3\n").arg(program, message, Text("CtlSeeHelp").arg(program)));
    NoteOutcome(kExitBadArguments, QStringLiteral("bad-arguments"), message);
    return kExitBadArguments;
}

// The arguments stand bare when at least one is required and in brackets when none is. delete
// takes none, so its line ends with [OPTIONS]; comment requires one, which adds TEXT.
QString Synopsis(const CommandSpec& command)
{
    QString text = QStringLiteral("tesselctl ") + command.name;
    if (command.printer != PrinterUse::kNone)
        text += QStringLiteral(" (-p HOST | --usb ADDRESS)");
    text += QStringLiteral(" [OPTIONS]");
    if (!command.arguments.name.isEmpty())
        text += QLatin1Char(' ')
            + (command.arguments.least == 0 ? QStringLiteral("[%1]").arg(command.arguments.name)
                                            : command.arguments.name);
    return text;
}

QString MainHelp()
{
    QString text = Text("CtlUsage") + QStringLiteral(" tesselctl [-p HOST | --usb ADDRESS] COMMAND [OPTIONS]\n")
        + QStringLiteral("       tesselctl help [COMMAND] | --help | --version\n\n") + Text("CtlAbout")
        + QStringLiteral("\n\n") + Text("CtlCommands") + QLatin1Char('\n');
    qsizetype width = 0;
    for (const CommandSpec& command : Commands())
        width = std::max(width, command.name.size());
    for (const CommandSpec& command : Commands())
        text += QStringLiteral("  %1  %2\n").arg(command.name, -int(width)).arg(Text(command.summaryKey));
    std::vector<OptionSpec> shared = CommonOptions();
    shared.push_back(kVersionOption);
    text += QLatin1Char('\n') + Text("CtlCommonOptions") + QLatin1Char('\n') + OptionTable(shared);
    text += QLatin1Char('\n') + Text("CtlPrinterOptions") + QLatin1Char('\n') + OptionTable(PrinterOptionSpecs());
    QStringList many;
    for (const CommandSpec& command : Commands()) {
        if (command.printer == PrinterUse::kMany)
            many.append(command.name);
    }
    text += QLatin1Char('\n') + Text("CtlManyPrinters").arg(many.join(QStringLiteral(", "))) + QLatin1Char('\n')
        + OptionTable(ManyPrinterOptionSpecs());
    text += QLatin1Char('\n') + Text("CtlExitStatuses") + QLatin1Char('\n') + ExitStatusTable();
    text += QLatin1Char('\n') + Text("CtlMoreHelp") + QLatin1Char('\n');
    return text;
}

QString CommandHelp(const CommandSpec& command)
{
    QString text = Text("CtlUsage") + QLatin1Char(' ') + Synopsis(command) + QStringLiteral("\n\n")
        + Text(command.summaryKey) + QStringLiteral("\n");
    if (command.arguments.descriptionKey)
        text += QStringLiteral("\n  %1  %2\n").arg(command.arguments.name, Text(command.arguments.descriptionKey));
    text += QLatin1Char('\n') + Text("CtlOptions") + QLatin1Char('\n') + OptionTable(OptionsOf(command));
    text += QLatin1Char('\n') + Text("CtlExitStatuses") + QLatin1Char('\n') + ExitStatusTable();
    return text;
}

namespace {

// What RunCommandLine does, less the document: printed tells that the run
// printed its own output already (help, or a run on many printers).
int Dispatch(const QStringList& given, bool& printed)
{
    // Even a line refused before its command is known gives its document.
    const qsizetype end = given.indexOf(QStringLiteral("--"));
    // The raw arguments are searched before parsing, up to "--" only: in "comment -- --json" the
    // word is the comment's text and does not count. The parsed options settle the switch later.
    if (given.mid(0, end < 0 ? given.size() : end).contains(QStringLiteral("--json")))
        SetJsonOutput(true);
    const qsizetype at = CommandIndex(given);
    if (at < 0)
        return RunWithoutCommand(given, printed);
    QStringList arguments = given;
    const QString name = arguments.takeAt(at);

    if (name == QLatin1String("help")) {
        // "help" and "help COMMAND": the same texts as --help.
        QStringList rest;
        for (const QString& argument : arguments) {
            if (!argument.startsWith(QLatin1Char('-')))
                rest.append(argument);
        }
        printed = true;
        if (rest.isEmpty()) {
            PrintOut(MainHelp());
            return kExitDone;
        }
        const CommandSpec* command = FindCommand(rest.first());
        if (!command || rest.size() > 1) {
            printed = false;
            // "help delete foo" complains about foo, the second word, since delete was found;
            // "help foo" complains about the first.
            return UsageError({}, Text("CtlUnknownCommand").arg(PlainText(rest.value(command ? 1 : 0))));
        }
        PrintOut(CommandHelp(*command));
        return kExitDone;
    }
    const CommandSpec* command = FindCommand(name);
    if (!command)
        return UsageError({}, Text("CtlUnknownCommand").arg(PlainText(name)));

    const std::vector<OptionSpec> options = OptionsOf(*command);
    QCommandLineParser parser;
    AddOptions(parser, options);
    // Help wins over whatever else the line holds.
    bool help = false;
    // Searched as text because the answer is needed even if the parse fails: "delete --bogus
    // --help" prints the help. After "--" the word is an argument, as in "comment -- --help".
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        help = help || argument == QLatin1String("--help") || argument == QLatin1String("-h");
    }
    const bool parsedWhole = parser.parse(QStringList {QStringLiteral("tesselctl")} + arguments);
    if (!parsedWhole && !help)
        return UsageError(name, ParseFailure(parser, options, arguments));
    if (help) {
        SetJsonOutput(false);
        printed = true;
        PrintOut(CommandHelp(*command));
        return kExitDone;
    }

    CommandArguments parsed;
    parsed.command = name;
    for (const OptionSpec& option : options) {
        // Values are stored under the last name alone, so a lookup has to use that one: "help",
        // not "h".
        const QString& key = option.names.last();
        if (!parser.isSet(key))
            continue;
        const QStringList values = parser.values(key);
        // A flag has no values, so "--json --json" passes, while "--trace a --trace b" has two and
        // is refused.
        if (!option.repeatable && values.size() > 1)
            return UsageError(name, Text("CtlGivenTwice").arg(OptionText(key)));
        parsed.Set(key, values);
    }
    // Overrides the early search, which goes by the text alone: in "--trace --json" the word is
    // the name of the trace file, so JSON is switched off again.
    SetJsonOutput(parsed.IsSet(QStringLiteral("json")));

    const ArgumentSpec& definition = command->arguments;
    bool readInput = false;
    for (const QString& argument : parser.positionalArguments()) {
        // "-" stands for a list on standard input where a command takes
        // several files.
        if (argument == QLatin1String("-") && definition.hint == ValueHint::kFile && definition.most != 1
            && !readInput) {
            parsed.positional += ReadInputList();
            readInput = true;
        } else {
            parsed.positional.append(argument);
        }
    }
    // Counted after the input list is in, so an empty list fails here with a message of its own.
    if (parsed.positional.size() < definition.least)
        return UsageError(name,
                          readInput ? Text("CtlNoFilesOnInput") : Text("CtlMissingArgument").arg(definition.name));
    // The argument at index most is the first one too many. delete allows 0, so "delete foo" names
    // foo; a negative most skips the check.
    if (definition.most >= 0 && parsed.positional.size() > definition.most)
        return UsageError(name, Text("CtlUnexpectedArgument").arg(PlainText(parsed.positional.value(definition.most))));

    // Lives until Dispatch returns, so it covers the command's whole run. The checks above come
    // before Open truncates the file, so a line they refuse leaves an earlier trace as it was.
    TraceFile trace;
    if (parsed.IsSet(QStringLiteral("trace")) && !trace.Open(parsed.Value(QStringLiteral("trace"))))
        return UsageError(name, Text("CtlCannotWriteTrace").arg(PlainText(parsed.Value(QStringLiteral("trace")))));
    if (parsed.IsSet(QStringLiteral("timeout")) && !SetPrinterTimeout(parsed.Value(QStringLiteral("timeout"))))
        return UsageError(name, Text("CtlBadTimeout").arg(PlainText(parsed.Value(QStringLiteral("timeout")))));

    if (command->printer != PrinterUse::kNone) {
        QStringList hosts = parsed.Values(QStringLiteral("p"));
        if (parsed.IsSet(QStringLiteral("printers"))) {
            const QString file = parsed.Value(QStringLiteral("printers"));
            if (file == QLatin1String("-")) {
                hosts += ReadInputList();
            } else if (!ReadPrinterFile(file, hosts)) {
                return UsageError(name, Text("CtlCannotReadPrinters").arg(PlainText(file)));
            }
        }
        const bool usb = parsed.IsSet(QStringLiteral("usb"));
        // --printers or --jobs selects the many-printer run even with a single host, so the
        // option, not the number of lines in the file, decides which path a script gets.
        const bool many =
            hosts.size() > 1 || parsed.IsSet(QStringLiteral("printers")) || parsed.IsSet(QStringLiteral("jobs"));
        if (usb && !hosts.isEmpty())
            return UsageError(name, Text("CtlOnePrinter"));
        if (!usb && hosts.isEmpty() && !parsed.IsSet(QStringLiteral("printers")))
            return UsageError(name, Text("CtlNamePrinter"));
        if (many && command->printer != PrinterUse::kMany)
            return UsageError(name, Text("CtlOnePrinterAtATime"));
        if (many) {
            printed = true;
            return RunOnManyPrinters(*command, parsed, hosts);
        }
    }
    return command->function(parsed);
}

} // namespace

int RunCommandLine(const QStringList& arguments)
{
    bool printed = false;
    const int status = Dispatch(arguments, printed);
    // Both are read only after Dispatch, which may have changed them: the JSON switch while
    // parsing, printed when help or a many-printer run wrote its own output.
    if (JsonOutput() && !printed)
        PrintOut(QString::fromUtf8(JsonDocumentText(TakeRunObject(status))));
    return status;
}
