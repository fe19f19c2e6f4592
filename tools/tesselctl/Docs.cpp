// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl-docs: the manual page and the shell completions of tesselctl,
// written from the option tables its parser reads, so that neither can
// drift from the program. Run at build time, never installed:
//
//   tesselctl-docs man|bash|zsh|fish OUTPUT

#include "Command.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Turns the command and option tables into four kinds of text: a roff page and completion scripts
// for bash, zsh and fish. main picks one of ManualPage, BashCompletion, ZshCompletion and
// FishCompletion, gets the whole text as one string, and only then opens the output. Each builder
// walks Commands() and the shared option tables, and the descriptions pass through the quoting
// helper of their format: Roff, ZshText or FishText. The bash script shows no descriptions, so it
// has no such helper. A new ValueHint touches three switches, in BashValue, ZshValue and
// FishOption, whose default cases offer no words.
const QString kKinds = QStringLiteral("rgb printer cmyk link");

// One letter gets one hyphen and anything longer gets two: "p" becomes "-p" and "json" becomes
// "--json".
QString Name(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

// Text for roff: backslashes, hyphens and a leading dot or quote made plain.
QString Roff(QString text)
{
    // Backslashes go first: the hyphen step adds backslashes of its own, which would be turned
    // into "\e" if the order were swapped. "a\b-c" becomes "a\eb\-c".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e")).replace(QLatin1Char('-'), QStringLiteral("\\-"));
    // roff takes a line that opens with a dot or a quote for a request and would drop it from the
    // page. "\&" prints nothing but moves that character off the start of the line. It is added
    // after the replacements, so that its backslash stays as it is.
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QStringLiteral("\\&"));
    return text;
}

// The tag of one option: its names in bold, then its value in italics. Names "p" and "printer"
// with the value HOST give "\fB\-p\fR, \fB\-\-printer\fR \fIHOST\fR".
QString RoffOption(const OptionSpec& option)
{
    QStringList names;
    for (const QString& name : option.names)
        names.append(QStringLiteral("\\fB%1\\fR").arg(Roff(Name(name))));
    QString label = names.join(QStringLiteral(", "));
    if (!option.valueName.isEmpty())
        label += QStringLiteral(" \\fI%1\\fR").arg(Roff(option.valueName));
    return label;
}

QString RoffOptions(const std::vector<OptionSpec>& options)
{
    QString text;
    // The two-string arg() fills both places in one pass, so a "%1" inside a label or description
    // stays text. The full stop comes from here, which is why the descriptions must not bring
    // their own.
    for (const OptionSpec& option : options)
        text += QStringLiteral(".TP\n%1\n%2.\n").arg(RoffOption(option), Roff(Text(option.descriptionKey)));
    return text;
}

QString ManualPage()
{
    // Literals in this method are roff already, with their hyphens and fonts escaped by hand. Only
    // text from the tables or from Text() goes through Roff; sending a literal through it would
    // print its markup as words.
    QString page = QStringLiteral(".TH TESSELCTL 1 \"\" \"tesselctl %1\" \"User Commands\"\n").arg(TESSEL_VERSION);
    page += QStringLiteral(".SH NAME\ntesselctl \\- manage the ICC colour profiles stored on colour printers\n");
    page += QStringLiteral(".SH SYNOPSIS\n.B tesselctl\n[\\fB\\-p\\fR \\fIHOST\\fR | \\fB\\-\\-usb\\fR "
                           "\\fIADDRESS\\fR] \\fICOMMAND\\fR [\\fIOPTIONS\\fR]\n.br\n.B tesselctl help\n"
                           "[\\fICOMMAND\\fR] | \\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n");
    page += QStringLiteral(".SH DESCRIPTION\n%1\nWith \\fB\\-\\-json\\fR every command prints one JSON document "
                           "(see docs/json.md); its messages go to standard error.\n")
                .arg(Roff(Text("CtlAbout")));
    page += QStringLiteral(".SH COMMANDS\n");
    for (const CommandSpec& command : Commands()) {
        page += QStringLiteral(".SS \"%1\"\n%2.\n").arg(Roff(Synopsis(command)), Roff(Text(command.summaryKey)));
        // A command whose arguments have no description key gets no entry for them, and its
        // options follow the summary directly.
        if (command.arguments.descriptionKey)
            page += QStringLiteral(".TP\n\\fI%1\\fR\n%2.\n")
                        .arg(Roff(command.arguments.name), Roff(Text(command.arguments.descriptionKey)));
        // Just the options the command declares itself. The shared ones are described once, under
        // OPTIONS.
        page += RoffOptions(command.options);
    }
    page += QStringLiteral(".SH OPTIONS\n%1\n").arg(Roff(Text("CtlCommonOptions")));
    std::vector<OptionSpec> common = CommonOptions();
    // "version" is added by hand here and in the three completion builders, so a change to it has
    // to be made in all four. Its empty value name marks it as an option that takes no value.
    common.push_back({{QStringLiteral("version")}, {}, "CtlOptVersion"});
    page += RoffOptions(common);
    page += QStringLiteral(".PP\n%1\n").arg(Roff(Text("CtlPrinterOptions"))) + RoffOptions(PrinterOptionSpecs());
    // The names of the commands that accept several printers are put into the sentence before Roff
    // sees it, so that a hyphen in a command name is escaped with the rest.
    QStringList many;
    for (const CommandSpec& command : Commands()) {
        if (command.printer == PrinterUse::kMany)
            many.append(command.name);
    }
    page += QStringLiteral(".PP\n%1\n").arg(Roff(Text("CtlManyPrinters").arg(many.join(QStringLiteral(", ")))))
        + RoffOptions(ManyPrinterOptionSpecs());
    page += QStringLiteral(".SH \"EXIT STATUS\"\n%1\n").arg(Roff(Text("CtlExitStatuses")));
    // The number fills %1 first; the call with two strings then fills the lowest places left, %2
    // and %3, in one pass.
    for (const ExitStatusSpec& exit : ExitStatuses())
        page += QStringLiteral(".TP\n\\fB%1\\fR\n%2 (JSON code \\fB%3\\fR).\n")
                    .arg(exit.status)
                    .arg(Roff(Text(exit.descriptionKey)), Roff(QString::fromLatin1(exit.code)));
    page += QStringLiteral(".SH FILES\n.TP\n\\fI~/.config/org.tessel.Tessel.ini\\fR\nThe settings tessel and "
                           "tesselctl share (\\fBDiscoveryCommunity\\fR, \\fBDiscoveryAddress\\fR, "
                           "\\fBDiscoveryPort\\fR, \\fBPrinterTimeout\\fR).\n");
    page += QStringLiteral(".SH \"SEE ALSO\"\n.BR tessel (1),\n.BR tessel\\-printer\\-sim (1)\n");
    return page;
}

// The words a value of this kind completes to, in bash.
QString BashValue(ValueHint hint)
{
    // The result is a piece of shell code, and BashCompletion also uses it as the key that groups
    // options. The default ":" does nothing in bash: the option is still recognised as taking a
    // value, but no words are offered for it.
    switch (hint) {
    case ValueHint::kFile: return QStringLiteral("_filedir");
    case ValueHint::kFolder: return QStringLiteral("_filedir -d");
    // kKinds is parted by blanks because compgen -W, the "(...)" action of zsh and the -a list of
    // fish all split their words there.
    case ValueHint::kKind: return QStringLiteral("COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))").arg(kKinds);
    case ValueHint::kHost: return QStringLiteral("_known_hosts_real -- \"$cur\"");
    default: return QStringLiteral(":");
    }
}

// The names as typed, flattened over all the options: one option named "p" and "printer" adds "-p"
// and "--printer".
QStringList AllNames(const std::vector<OptionSpec>& options)
{
    QStringList names;
    for (const OptionSpec& option : options) {
        for (const QString& name : option.names)
            names.append(Name(name));
    }
    return names;
}

// The script first finds the command word, then completes the value of the option before the
// cursor, then option names or commands, and last the files or folders a command takes. Each stage
// returns once it has answered, so their order matters.
QString BashCompletion()
{
    std::vector<OptionSpec> shared = CommonOptions();
    shared.insert(shared.end(), PrinterOptionSpecs().begin(), PrinterOptionSpecs().end());
    shared.insert(shared.end(), ManyPrinterOptionSpecs().begin(), ManyPrinterOptionSpecs().end());
    // "help" must stay first: the list offered after "help" is made by dropping the first entry.
    QStringList commands {QStringLiteral("help")};
    QStringList sharedValues;
    // Shared options that take a value. The script needs them to find the command, since they may
    // stand before it: in "tesselctl -p host list", -p skips "host" and "list" is found. Without
    // the skip, "host" would be taken for the command.
    for (const OptionSpec& option : shared) {
        if (!option.valueName.isEmpty())
            sharedValues += AllNames({option});
    }
    for (const CommandSpec& command : Commands())
        commands.append(command.name);

    QString text = QStringLiteral("# bash completion for tesselctl, written by tesselctl-docs -*- shell-script -*-\n\n"
                                  "_tesselctl()\n{\n    local cur prev words cword\n    _init_completion || return\n\n"
                                  "    local command= i\n    for ((i = 1; i < cword; i++)); do\n"
                                  "        case ${words[i]} in\n            %1) ((i++)) ;;\n"
                                  "            -*) ;;\n            *) command=${words[i]}; break ;;\n"
                                  "        esac\n    done\n\n")
                       .arg(sharedValues.join(QLatin1Char('|')));
    // The value of an option, whichever command it belongs to.
    text += QStringLiteral("    case $prev in\n");
    // Options that complete alike share one case arm, so the map goes from the shell code to the
    // option names.
    QHash<QString, QStringList> byCompletion;
    QStringList seen;
    // Takes each option name once. The script looks at $prev without regard to the command, so the
    // first option to use a name settles its completion for every command. The shared options are
    // noted first and therefore win.
    auto note = [&](const OptionSpec& option) {
        if (option.valueName.isEmpty())
            return;
        for (const QString& name : AllNames({option})) {
            if (!seen.contains(name)) {
                seen.append(name);
                byCompletion[BashValue(option.hint)].append(name);
            }
        }
    };
    for (const OptionSpec& option : shared)
        note(option);
    for (const CommandSpec& command : Commands()) {
        for (const OptionSpec& option : command.options)
            note(option);
    }
    // QHash keeps no fixed order and may change it from run to run. Sorting the keys gives the
    // same script for the same tables.
    QStringList completions = byCompletion.keys();
    completions.sort();
    for (const QString& completion : completions)
        text += QStringLiteral("        %1) %2; return ;;\n")
                    .arg(byCompletion[completion].join(QLatin1Char('|')), completion);
    text += QStringLiteral("    esac\n\n");

    // No command typed yet: a word that begins with a hyphen completes to the shared options and
    // --version, any other word to the commands and "help".
    std::vector<OptionSpec> top = shared;
    top.push_back({{QStringLiteral("version")}, {}, "CtlOptVersion"});
    text += QStringLiteral(
                "    if [[ -z $command ]]; then\n        if [[ $cur == -* ]]; then\n"
                "            COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))\n        else\n"
                "            COMPREPLY=($(compgen -W \"%2\" -- \"$cur\"))\n        fi\n        return\n    fi\n\n")
                .arg(AllNames(top).join(QLatin1Char(' ')), commands.join(QLatin1Char(' ')));
    text += QStringLiteral("    local options\n    case $command in\n");
    // Sets $options for the stage below. The arms added after these return for "help" and for an
    // unknown word, so what follows runs only for a known command.
    for (const CommandSpec& command : Commands())
        text += QStringLiteral("        %1) options=\"%2\" ;;\n")
                    .arg(command.name, AllNames(OptionsOf(command)).join(QLatin1Char(' ')));
    text += QStringLiteral("        help) COMPREPLY=($(compgen -W \"%1\" -- \"$cur\")); return ;;\n"
                           "        *) return ;;\n    esac\n")
                .arg(QStringList(commands.mid(1)).join(QLatin1Char(' ')));
    text += QStringLiteral("    if [[ $cur == -* ]]; then\n        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
                           "        return\n    fi\n    case $command in\n");
    // Only commands that take files or a folder get an arm; for the others nothing is offered.
    // "inspect", whose hint is kFile, completes to folders and files with a profile's extension.
    for (const CommandSpec& command : Commands()) {
        if (command.arguments.hint == ValueHint::kFile)
            text += QStringLiteral("        %1) _filedir '@(icc|icm|ICC|ICM)' ;;\n").arg(command.name);
        else if (command.arguments.hint == ValueHint::kFolder)
            text += QStringLiteral("        %1) _filedir -d ;;\n").arg(command.name);
    }
    text += QStringLiteral("    esac\n} &&\n    complete -F _tesselctl tesselctl\n");
    return text;
}

// Text inside a zsh _arguments entry: its brackets and colons quoted.
QString ZshText(QString text)
{
    // The entries stand in single quotes, inside which zsh has no escape. A quote therefore closes
    // the string, adds an escaped quote and opens it again: "it's" becomes "it'\''s". Brackets and
    // colons are escaped because _arguments uses them to part its fields.
    return text.replace(QLatin1Char('\''), QStringLiteral("'\\''"))
        .replace(QLatin1Char('['), QStringLiteral("\\["))
        .replace(QLatin1Char(']'), QStringLiteral("\\]"))
        .replace(QLatin1Char(':'), QStringLiteral("\\:"));
}

// The ":message:action" tail of an entry, or nothing for an option without a value. HOST with
// kHost gives ":host:_hosts". The default action, a single blank, tells _arguments that a value
// must follow but that none can be suggested.
QString ZshValue(const OptionSpec& option)
{
    if (option.valueName.isEmpty())
        return {};
    QString action;
    switch (option.hint) {
    case ValueHint::kFile: action = QStringLiteral("_files"); break;
    case ValueHint::kFolder: action = QStringLiteral("_files -/"); break;
    case ValueHint::kKind: action = QStringLiteral("(%1)").arg(kKinds); break;
    case ValueHint::kHost: action = QStringLiteral("_hosts"); break;
    default: action = QStringLiteral(" "); break;
    }
    return QStringLiteral(":%1:%2").arg(option.valueName.toLower(), action);
}

// One entry per name, each on a line of its own; the callers turn the line ends into
// continuations.
QString ZshSpecs(const std::vector<OptionSpec>& options)
{
    QString text;
    for (const OptionSpec& option : options) {
        const QString description = ZshText(Text(option.descriptionKey));
        for (const QString& name : option.names) {
            // "=" lets zsh take the value of a long option either after an equals sign or as the
            // next word. Short names go without it: "--printer=[...]" but "-p[...]".
            const QString equals = !option.valueName.isEmpty() && name.size() > 1 ? QStringLiteral("=") : QString();
            // A leading "*" allows the option more than once; without it zsh stops offering the
            // option after its first use.
            text += QStringLiteral("        '%1%2%3[%4]%5'\n")
                        .arg(option.repeatable ? QStringLiteral("*") : QString(), Name(name), equals, description,
                             ZshValue(option));
        }
    }
    return text;
}

QString ZshCompletion()
{
    QString text = QStringLiteral("#compdef tesselctl\n# zsh completion for tesselctl, written by tesselctl-docs\n\n"
                                  "_tesselctl() {\n    local curcontext=$curcontext state line\n"
                                  "    local -a commands\n    commands=(\n");
    for (const CommandSpec& command : Commands())
        text += QStringLiteral("        '%1:%2'\n").arg(command.name, ZshText(Text(command.summaryKey)));
    text += QStringLiteral("        'help:%1'\n    )\n").arg(ZshText(Text("CtlOptHelp")));
    std::vector<OptionSpec> top = CommonOptions();
    top.insert(top.end(), PrinterOptionSpecs().begin(), PrinterOptionSpecs().end());
    top.insert(top.end(), ManyPrinterOptionSpecs().begin(), ManyPrinterOptionSpecs().end());
    top.push_back({{QStringLiteral("version")}, {}, "CtlOptVersion"});
    // Every line of the _arguments call needs a backslash at its end, or the shell would run it
    // too early. "*::" narrows the words to those from the command onwards, so the inner
    // _arguments calls see the command as their first word and $line[1] picks the arm.
    text += QStringLiteral("    _arguments -C \\\n") + ZshSpecs(top).replace(QLatin1Char('\n'), QStringLiteral(" \\\n"))
        + QStringLiteral("        '1:command:->command' '*::argument:->argument' && return\n\n"
                         "    case $state in\n    command) _describe -t commands 'tesselctl command' commands ;;\n"
                         "    argument)\n        case $line[1] in\n");
    for (const CommandSpec& command : Commands()) {
        QString arguments;
        if (command.arguments.hint == ValueHint::kFile)
            arguments = QStringLiteral("        '*:file:_files -g \"*.(icc|icm|ICC|ICM)\"'\n");
        else if (command.arguments.hint == ValueHint::kFolder)
            arguments = QStringLiteral("        ':folder:_files -/'\n");
        else if (!command.arguments.name.isEmpty())
            arguments = QStringLiteral("        ':%1: '\n").arg(command.arguments.name.toLower());
        // The last entry ends in a backslash as well, so ";;" lands on the same logical line and
        // closes the arm. This also holds for a command without options or arguments.
        text += QStringLiteral("        %1)\n            _arguments \\\n").arg(command.name)
            + QString(ZshSpecs(OptionsOf(command)) + arguments).replace(QLatin1Char('\n'), QStringLiteral(" \\\n"))
            + QStringLiteral("            ;;\n");
    }
    // The closing call is needed because zsh loads the file as the body of the function: the first
    // completion only defines _tesselctl and has to run it as well.
    text += QStringLiteral("        help) _describe -t commands 'tesselctl command' commands ;;\n"
                           "        esac\n        ;;\n    esac\n}\n\n_tesselctl \"$@\"\n");
    return text;
}

// Quotes the text as one fish word. Unlike zsh, fish reads "\'" inside single quotes, so "it's"
// becomes "'it\'s'".
QString FishText(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("\\'")) + QLatin1Char('\'');
}

// One "complete" line for all names of an option, valid while condition holds. Names go in bare,
// as -s and -l add the hyphens: "p" and "printer" give " -s p -l printer".
QString FishOption(const QString& condition, const OptionSpec& option)
{
    QString line = QStringLiteral("complete -c tesselctl -n %1").arg(FishText(condition));
    for (const QString& name : option.names)
        line += (name.size() == 1 ? QStringLiteral(" -s ") : QStringLiteral(" -l ")) + name;
    if (!option.valueName.isEmpty()) {
        // -r demands a value and -x demands one while ruling out files. Hence only kFile uses -r,
        // with -F to bring back the files that the script turns off for the whole command.
        switch (option.hint) {
        case ValueHint::kFile: line += QStringLiteral(" -r -F"); break;
        case ValueHint::kFolder: line += QStringLiteral(" -x -a '(__fish_complete_directories)'"); break;
        case ValueHint::kKind: line += QStringLiteral(" -x -a '%1'").arg(kKinds); break;
        case ValueHint::kHost: line += QStringLiteral(" -x -a '(__fish_print_hostnames)'"); break;
        default: line += QStringLiteral(" -x"); break;
        }
    }
    return line + QStringLiteral(" -d ") + FishText(Text(option.descriptionKey)) + QLatin1Char('\n');
}

QString FishCompletion()
{
    // "help" leads the list so that mid(1) below can leave it out of its own completions.
    QStringList names {QStringLiteral("help")};
    for (const CommandSpec& command : Commands())
        names.append(command.name);
    QString text = QStringLiteral("# fish completion for tesselctl, written by tesselctl-docs\n\n"
                                  "complete -c tesselctl -f\n");
    for (const CommandSpec& command : Commands())
        text += QStringLiteral("complete -c tesselctl -n __fish_use_subcommand -a %1 -d %2\n")
                    .arg(command.name, FishText(Text(command.summaryKey)));
    text += QStringLiteral("complete -c tesselctl -n __fish_use_subcommand -a help -d %1\n")
                .arg(FishText(Text("CtlOptHelp")));
    text += QStringLiteral("complete -c tesselctl -n '__fish_seen_subcommand_from help' -a %1\n")
                .arg(FishText(QStringList(names.mid(1)).join(QLatin1Char(' '))));
    std::vector<OptionSpec> top = CommonOptions();
    top.insert(top.end(), PrinterOptionSpecs().begin(), PrinterOptionSpecs().end());
    top.insert(top.end(), ManyPrinterOptionSpecs().begin(), ManyPrinterOptionSpecs().end());
    top.push_back({{QStringLiteral("version")}, {}, "CtlOptVersion"});
    // The shared options are written once for the time before a command is typed, and the loop
    // below writes each command's options under its own condition.
    for (const OptionSpec& option : top)
        text += FishOption(QStringLiteral("__fish_use_subcommand"), option);
    for (const CommandSpec& command : Commands()) {
        const QString condition = QStringLiteral("__fish_seen_subcommand_from ") + command.name;
        for (const OptionSpec& option : OptionsOf(command))
            text += FishOption(condition, option);
        // -F lifts the general "-f" for this command alone; otherwise no file would be offered.
        if (command.arguments.hint == ValueHint::kFile)
            text += QStringLiteral("complete -c tesselctl -n %1 -F\n").arg(FishText(condition));
        else if (command.arguments.hint == ValueHint::kFolder)
            text += QStringLiteral("complete -c tesselctl -n %1 -x -a '(__fish_complete_directories)'\n")
                        .arg(FishText(condition));
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // value() gives an empty string when the argument is missing, where operator[] would be out of
    // range.
    const QString kind = arguments.value(1);
    QString text;
    if (kind == QLatin1String("man"))
        text = ManualPage();
    else if (kind == QLatin1String("bash"))
        text = BashCompletion();
    else if (kind == QLatin1String("zsh"))
        text = ZshCompletion();
    else if (kind == QLatin1String("fish"))
        text = FishCompletion();
    // An unknown kind leaves text empty, and a wrong number of arguments is caught here too. The
    // check comes before arguments[2] is read and before the file is opened, so a mistaken call
    // does not truncate an existing output.
    if (text.isEmpty() || arguments.size() != 3) {
        std::fputs("usage: tesselctl-docs man|bash|zsh|fish OUTPUT\n", stderr);
        return 1;
    }
    QFile file(arguments[2]);
    // write() returns -1 on an error. The exit status of 1 tells the build that the step failed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "tesselctl-docs: cannot write %s\n", qPrintable(arguments[2]));
        return 1;
    }
    return 0;
}
