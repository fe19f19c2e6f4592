// SPDX-License-Identifier: GPL-3.0-or-later
// tessel-printer-sim: a colour printer that speaks PJL on a TCP port, storing
// its files in a folder, for the tests and for trying Tessel without a printer.
//
//   tessel-printer-sim --store DIR [--address 127.0.0.1|auto] [--port 9100] [faults]
//
// Prints one line "tessel-printer-sim: ready on ADDRESS:PORT" once it listens
// (with --address auto, the free loopback address it took),
// so a caller can wait for that line instead of guessing. SIGTERM or SIGINT
// ends it cleanly; a download still in flight is discarded.

#include "sim/SimServer.h"
#include "sim/SimStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// Turns the command line into settings for a simulated printer, then serves it until a signal asks
// it to stop. Options are parsed and checked first and fill separate structs for the printer's
// traits, its faults and its link timing; a bad value ends the program with a message on stderr
// before a pipe, store or server exists. The store and those structs then go to the server, which
// listens, and its address is printed for the caller. This pipe is the one piece of shared state:
// the signal handler writes to one end and the server's run loop is given the other.
int gStopPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed, so it
// leaves a byte in the pipe and the real shutdown happens in the run loop.
void OnStopSignal(int)
{
    const char byte = 1;
    // The pipe is non-blocking, so the handler cannot hang on a full one; a byte lost that way
    // does not matter, because a full pipe already has bytes to wake its reader.
    [[maybe_unused]] const ssize_t written = ::write(gStopPipe[1], &byte, 1);
}

// Returns the exit status 1 so that main can report and leave in one statement, "return
// Fail(...)".
int Fail(const QString& message)
{
    std::fprintf(stderr, "tessel-printer-sim: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// An absent option counts as success and leaves out untouched, so an empty optional still means
// "not given" and differs from a given 0. On false, out has already been set to the failed
// conversion's 0, so the caller must stop and not use it.
bool ReadCount(const QCommandLineParser& parser, const QString& name, std::optional<uint64_t>& out)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    out = parser.value(name).toULongLong(&ok);
    return ok;
}

// "\n", "\r", "\t", "\\", "\xXX" and "\uXXXX" in a command-line text; nothing
// for an escape of another kind.
std::optional<QString> Unescaped(const QString& text)
{
    // Copies plain characters and replaces each escape. In "a\x41b" the backslash is at index 1
    // and the x at 2; the digits "41" give "A", i moves on to 4, and the loop's own step lands on
    // the "b" at 5.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\')) {
            out += text[i];
            continue;
        }
        // Steps from the backslash to the character that names the escape; a backslash at the very
        // end has none, so the text is refused.
        if (++i >= text.size())
            return std::nullopt;
        const QChar c = text[i];
        if (c == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (c == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (c == QLatin1Char('t')) {
            out += QLatin1Char('\t');
        } else if (c == QLatin1Char('\\')) {
            out += c;
        } else if (c == QLatin1Char('x') || c == QLatin1Char('u')) {
            const qsizetype digits = c == QLatin1Char('x') ? 2 : 4;
            // mid() returns fewer characters when the text ends early, which is why the length is
            // compared below: "\x4" would otherwise pass as a complete number.
            const QString hex = text.mid(i + 1, digits);
            bool ok = false;
            const uint value = hex.toUInt(&ok, 16);
            if (!ok || hex.size() != digits)
                return std::nullopt;
            out += QChar(char16_t(value));
            i += digits;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

// Exit status 0 is a clean stop, 1 anything reported through Fail, and 2 a failure to listen, so a
// caller can tell a bad command line from an address or port that cannot be had.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A PJL colour printer on a TCP port, for tests and demonstrations."));
    parser.addHelpOption();
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSEL_VERSION));
    parser.addVersionOption();
    // An entry with a value name takes an argument; one without is a plain switch. Only address
    // and port carry a default here, so they can be read below without asking isSet first.
    parser.addOptions({
        {QStringLiteral("address"),
         QStringLiteral("Address to listen on (default 127.0.0.1); \"auto\" takes a free loopback address and names it "
                        "on the ready line."),
         QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), QStringLiteral("Port to listen on (default 9100; 0 picks a free one)."),
         QStringLiteral("PORT"), QStringLiteral("9100")},
        {QStringLiteral("store"), QStringLiteral("Folder that holds the printer's files."), QStringLiteral("DIR")},
        {QStringLiteral("model"), QStringLiteral("Model name the printer reports."), QStringLiteral("NAME")},
        {QStringLiteral("silent"), QStringLiteral("Accept links but never answer.")},
        {QStringLiteral("stop-after"), QStringLiteral("Fall silent after N answer bytes on each link."),
         QStringLiteral("N")},
        {QStringLiteral("close-after"), QStringLiteral("Close each link after N answer bytes."), QStringLiteral("N")},
        {QStringLiteral("slow-bytes"),
         QStringLiteral("Pause MS milliseconds before every answer byte and every 64 KiB of data read."),
         QStringLiteral("MS")},
        {QStringLiteral("slow-data"),
         QStringLiteral(
             "Pause MS milliseconds after every full 64 KiB of data read; commands and answers at full speed."),
         QStringLiteral("MS")},
        {QStringLiteral("idle-timeout"),
         QStringLiteral("Close a link on which nothing arrived for SECONDS (default 90; fractions allowed)."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("stale"), QStringLiteral("Send TEXT before every answer, as left over from an earlier one."),
         QStringLiteral("TEXT")},
        {QStringLiteral("unsolicited-status"),
         QStringLiteral("Send a \"@PJL USTATUS DEVICE\" block when a link opens and before every answer.")},
        {QStringLiteral("endless-text"),
         QStringLiteral("Answer every request with its echo, then text that never ends.")},
        {QStringLiteral("raw-catalogue"),
         QStringLiteral("Answer every resource read with TEXT as the catalogue (\\n, \\r and \\uXXXX escapes)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("after-body"),
         QStringLiteral("Send TEXT after every binary body, before its form feed (\\n, \\r and \\xXX escapes)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("no-filesystem"), QStringLiteral("Report no hard disk or SD card and store nothing.")},
        {QStringLiteral("no-profiles"), QStringLiteral("Report no colour profile support.")},
        {QStringLiteral("refuse-fsupload"), QStringLiteral("Answer every FSUPLOAD (a file read back) with FILEERROR.")},
        {QStringLiteral("discard-profiles"),
         QStringLiteral("Take profile downloads but keep nothing of their data (for benchmarks).")},
        {QStringLiteral("short-profiles"),
         QStringLiteral("Take profile downloads in full but store only their first N bytes."), QStringLiteral("N")},
        {QStringLiteral("icc-versions"),
         QStringLiteral(
             "ICC versions accepted, as MMmm-MMmm in hexadecimal (default 0200-0440), or 0 for none stated."),
         QStringLiteral("RANGE")},
        {QStringLiteral("free-bytes"),
         QStringLiteral("Free space at start (default: the folder's real free space); larger uploads are refused."),
         QStringLiteral("N")},
    });
    // Does not return for --help, --version or a command line it cannot parse: it prints its text
    // and ends the process.
    parser.process(application);
    // A value given twice is a mistake, not a choice of the last one.
    for (const QString& name : parser.optionNames()) {
        // "--port 1 --port 2" yields two values and is refused. A switch has no values, so
        // repeating one passes, which changes nothing.
        if (parser.values(name).size() > 1)
            return Fail(QStringLiteral("--%1 given twice").arg(name));
    }

    if (!parser.isSet(QStringLiteral("store")))
        return Fail(QStringLiteral("--store DIR is required"));

    // Starts from the defaults of its type; options that are not given leave those in place.
    SimPrinterSettings settings;
    if (parser.isSet(QStringLiteral("model")))
        settings.model = parser.value(QStringLiteral("model")).toUtf8();
    // The switches named "no-" and "refuse-" turn a feature off, so these three are stored
    // inverted.
    settings.fileSystem = !parser.isSet(QStringLiteral("no-filesystem"));
    settings.profiles = !parser.isSet(QStringLiteral("no-profiles"));
    settings.fileReads = !parser.isSet(QStringLiteral("refuse-fsupload"));
    settings.discardProfiles = parser.isSet(QStringLiteral("discard-profiles"));
    if (!ReadCount(parser, QStringLiteral("short-profiles"), settings.profileKeepBytes))
        return Fail(QStringLiteral("--short-profiles takes a byte count"));
    if (parser.isSet(QStringLiteral("icc-versions"))) {
        const QString range = parser.value(QStringLiteral("icc-versions"));
        static const QRegularExpression form(QStringLiteral("^(0|[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4})$"));
        if (!form.match(range).hasMatch())
            return Fail(QStringLiteral("--icc-versions takes MMmm-MMmm (such as 0200-0420) or 0"));
        // The pattern lets through only hexadecimal digits and a dash, so the conversion to
        // Latin-1 loses nothing.
        settings.iccVersions = range.toLatin1();
    }
    // PJL answers are made of lines and end with a form feed, so one of these characters inside
    // the name would cut the answer short.
    if (settings.model.contains('\r') || settings.model.contains('\n') || settings.model.contains('\f'))
        return Fail(QStringLiteral("--model must be one line"));

    SimFaults faults;
    faults.silent = parser.isSet(QStringLiteral("silent"));
    // Both options share a message, since either one failing means that its value was not a
    // number.
    if (!ReadCount(parser, QStringLiteral("stop-after"), faults.stopAfter)
        || !ReadCount(parser, QStringLiteral("close-after"), faults.closeAfter))
        return Fail(QStringLiteral("--stop-after and --close-after take a byte count"));
    if (parser.isSet(QStringLiteral("slow-data"))) {
        bool ok = false;
        faults.slowDataMilliseconds = parser.value(QStringLiteral("slow-data")).toInt(&ok);
        // toInt accepts a minus sign, so a negative pause has to be turned away separately.
        if (!ok || faults.slowDataMilliseconds < 0)
            return Fail(QStringLiteral("--slow-data takes milliseconds"));
    }
    if (parser.isSet(QStringLiteral("slow-bytes"))) {
        bool ok = false;
        faults.slowMilliseconds = parser.value(QStringLiteral("slow-bytes")).toInt(&ok);
        if (!ok || faults.slowMilliseconds < 0)
            return Fail(QStringLiteral("--slow-bytes takes milliseconds"));
    }
    // Taken literally: a "\n" typed here stays a backslash and an n, unlike in the two texts
    // below. Without the option the value is empty.
    faults.stale = parser.value(QStringLiteral("stale")).toUtf8();
    faults.unsolicitedStatus = parser.isSet(QStringLiteral("unsolicited-status"));
    faults.endlessText = parser.isSet(QStringLiteral("endless-text"));
    if (parser.isSet(QStringLiteral("raw-catalogue"))) {
        const std::optional<QString> text = Unescaped(parser.value(QStringLiteral("raw-catalogue")));
        if (!text)
            return Fail(QStringLiteral("--raw-catalogue: a bad escape"));
        settings.rawCatalogue = *text;
    }
    if (parser.isSet(QStringLiteral("after-body"))) {
        const std::optional<QString> text = Unescaped(parser.value(QStringLiteral("after-body")));
        if (!text || std::any_of(text->begin(), text->end(), [](QChar c) { return c.unicode() > 0xFF; }))
            return Fail(QStringLiteral("--after-body: a bad escape or a character past \\xFF"));
        settings.afterBody = text->toLatin1();
    }

    SimLinkSettings links;
    if (parser.isSet(QStringLiteral("idle-timeout"))) {
        bool ok = false;
        const double seconds = parser.value(QStringLiteral("idle-timeout")).toDouble(&ok);
        // Written as !(seconds > 0) so that a NaN is refused too. The upper limit of one day comes
        // to 86,400,000 ms, which fits an int.
        if (!ok || !(seconds > 0) || seconds > 86400)
            return Fail(QStringLiteral("--idle-timeout takes seconds, more than 0"));
        // 1.5 becomes 1500. A tiny value such as 0.0004 would be cut to 0, so it is raised to one
        // millisecond.
        links.idleMilliseconds = std::max(1, int(seconds * 1000));
    }

    std::optional<uint64_t> freeBytes;
    if (!ReadCount(parser, QStringLiteral("free-bytes"), freeBytes))
        return Fail(QStringLiteral("--free-bytes takes a byte count"));

    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    // Keeps the casts to uint16_t below lossless; 65536 would otherwise wrap to 0 and ask for a
    // free port.
    if (!portOk || port > 65535)
        return Fail(QStringLiteral("--port takes a number from 0 to 65535"));

    // The pipe must exist before the handlers are installed, or an early signal would write to
    // descriptor -1 and be lost.
    if (pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return Fail(QStringLiteral("cannot make the stop pipe"));
    // The braces zero the flags, so SA_RESTART is not set and a signal interrupts a blocking wait.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Writing to a link that the other side has closed then fails with an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Declared before the server and therefore destroyed after it.
    const SimStore store(parser.value(QStringLiteral("store")), freeBytes);
    SimServer server(store, settings, faults, links);
    QString error;
    QByteArray address = parser.value(QStringLiteral("address")).toUtf8();
    // With "auto", address is also where the chosen address comes back, so the ready line below
    // prints a real address and not the word.
    const bool listening = address == "auto" ? server.ListenOnFreeLoopback(static_cast<uint16_t>(port), address, error)
                                             : server.Listen(address, static_cast<uint16_t>(port), error);
    if (!listening) {
        std::fprintf(stderr, "tessel-printer-sim: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    // Asks the server for the port, since the one given may have been 0.
    std::printf("tessel-printer-sim: ready on %s:%u\n", address.constData(), server.Port());
    // Output to a pipe or file is buffered in full, so without the flush a caller waiting for this
    // line could wait forever.
    std::fflush(stdout);

    server.Run(gStopPipe[0]);
    return 0;
}
