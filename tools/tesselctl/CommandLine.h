// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// The option tables of tesselctl, read by its parser, its help, its manual
// page and its shell completions alike, so that none can drift from another.

// What a value (or an argument) is, for completion.
enum class ValueHint {
    kNone,
    kFile, // a profile file, or "-" for a list on standard input
    kFolder,
    kKind, // rgb, printer, cmyk, link
    kHost,
    kNumber,
    kText,
};

struct OptionSpec {
    QStringList names; // "p", or "kind"; the first is the one shown
    QString valueName; // empty for a flag
    const char* descriptionKey; // string table key
    ValueHint hint = ValueHint::kNone;
    bool repeatable = false;
};

// What a command takes besides its options.
struct ArgumentSpec {
    QString name; // "FILE...", "DIR", "TEXT"; empty for none
    const char* descriptionKey = nullptr;
    ValueHint hint = ValueHint::kNone;
    int least = 0;
    int most = 0; // -1: no limit
};

class CommandArguments;
using CommandFunction = int (*)(const CommandArguments& arguments);

// Which of the options every printer command shares a command takes.
enum class PrinterUse {
    kNone, // works without a printer (discover, inspect)
    kOne, // one printer: -p HOST or --usb ADDRESS
    kMany, // one, or many at once with -p given again or --printers FILE
};

struct CommandSpec {
    QString name;
    const char* summaryKey; // one line, for the command list
    PrinterUse printer = PrinterUse::kNone;
    std::vector<OptionSpec> options; // its own, beside the shared ones
    ArgumentSpec arguments;
    CommandFunction function = nullptr;
};

// A command registers itself with a static CommandRegistration, so that
// adding a command touches no other file.
struct CommandRegistration {
    explicit CommandRegistration(CommandSpec definition);
};

// Every command, by name.
const std::vector<CommandSpec>& Commands();
const CommandSpec* FindCommand(const QString& name);

// The options every command takes (--json, --trace, --help), and those of
// the printer commands (-p, --usb, --timeout) and of many printers
// (--printers, --jobs); the parser adds those that fit the command.
const std::vector<OptionSpec>& CommonOptions();
const std::vector<OptionSpec>& PrinterOptionSpecs();
const std::vector<OptionSpec>& ManyPrinterOptionSpecs();
// Every option a command takes, its own first.
std::vector<OptionSpec> OptionsOf(const CommandSpec& command);

// The exit statuses with their string table keys, in order.
struct ExitStatusSpec {
    int status;
    const char* code; // as JSON's "code" gives a run that noted no other
    const char* descriptionKey;
};
const std::vector<ExitStatusSpec>& ExitStatuses();

// What the parser made of one command line.
class CommandArguments {
public:
    QString command;
    QStringList positional; // "-" already read from standard input where it may stand

    bool IsSet(const QString& name) const { return mValues.contains(name); }
    // The value of a single-value option, null when not given.
    QString Value(const QString& name) const { return mValues.value(name).value(0); }
    QStringList Values(const QString& name) const { return mValues.value(name); }
    void Set(const QString& name, const QStringList& values) { mValues.insert(name, values); }
    void Remove(const QString& name) { mValues.remove(name); }

private:
    QHash<QString, QStringList> mValues;
};

// A localised text of the string tables.
QString Text(const char* key);
// The same as a line of its own, for standard error.
QString TextLine(const char* key);

// Prints "tesselctl CMD: message (see tesselctl CMD --help)" on standard
// error, notes it for JSON and returns kExitBadArguments: the one form of
// every usage error.
int UsageError(const QString& command, const QString& message);

// The help texts, as --help prints them.
QString MainHelp();
QString CommandHelp(const CommandSpec& command);
// The synopsis line of a command, without "Usage:".
QString Synopsis(const CommandSpec& command);

// Parses the whole command line (without the program name) and runs what it
// names; returns the exit status.
int RunCommandLine(const QStringList& arguments);
