// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterStatus.h"
#include "printer/ops/PrinterProbeAnswers.h"
#include "printer/workflow/WorkflowResult.h"

#include <cstdint>

class PrinterConnection;

// What one capability question to the printer came to: yes, no, or no
// answer at all. A printer that dropped the link has said neither yes nor no.
struct ProbeAnswer {
    enum What : uint8_t { kYes, kNo, kNoAnswer };

    What what = kNoAnswer;
    // Why there was no answer; kPrinterOK when there was one.
    PrinterStatus status = kPrinterOK;

    static ProbeAnswer Yes() { return {kYes, kPrinterOK}; }
    static ProbeAnswer No() { return {kNo, kPrinterOK}; }
    static ProbeAnswer Unanswered(PrinterStatus status) { return {kNoAnswer, status}; }
    // The answer an exchange of that status gave to a question whose answer
    // was yes when it succeeded.
    static ProbeAnswer From(PrinterStatus status, bool yes)
    {
        return status != kPrinterOK ? Unanswered(status) : yes ? Yes() : No();
    }

    bool yes() const { return what == kYes; }
    bool answered() const { return what != kNoAnswer; }

    friend bool operator==(const ProbeAnswer&, const ProbeAnswer&) = default;
};

// "yes", "no", or "no answer (kPrinterTimedOut (-3259): ...)"; for tests and traces.
QString ToString(const ProbeAnswer& answer);

// The questions asked before profiles are listed or stored, in the order they
// are asked; a check asks those it names and stops at the first that fails.
enum ReadinessQuestion : uint8_t {
    kAskAvailable = 1 << 0, // the printer echoes a fresh line
    kAskTakesProfiles = 1 << 1, // it handles profiles, then it has a file system
    kAskVersions = 1 << 2, // which ICC versions it takes
};
using ReadinessQuestions = uint8_t;

struct Readiness {
    // kDone, kPrinterUnavailable (with the failed exchange's status),
    // kNoProfileSupport or kNoFileSystem.
    WorkflowResult result;
    // The printer's range when kAskVersions was answered, else the range the
    // connection held before.
    ICCVersionRange versions;

    bool ready() const { return result.done(); }
};

// Asks the printer, on the link as the caller holds it (each exchange opens
// its own level when none is open), whether it can take profiles. Every
// question left unanswered makes the printer unavailable, never a printer
// that says no. Each question reports its progress key; nothing is reset.
Readiness CheckReadiness(PrinterConnection& connection, ReadinessQuestions questions);
