// SPDX-License-Identifier: GPL-3.0-or-later
// What every command prints goes through here, so that a run on many
// printers can collect each printer's output on its own thread.

#include "Command.h"

#include <cstdio>

namespace {

// The place of a status in the order of gravity, lowest first.
int Gravity(int status)
{
    switch (status) {
    case kExitDone: return 0;
    case kExitNumberUsed: return 1;
    case kExitNotStored: return 2;
    case kExitNotAcceptable: return 3;
    case kExitBadArguments: return 4;
    case kExitPrinterUnavailable: return 5;
    case kExitPrinterRefused: return 6;
    default: return 7; // unknown: never hidden behind a known one
    }
}

thread_local CapturedOutput* tCapturedOutput = nullptr;

} // namespace

bool GraverStatus(int a, int b) { return Gravity(a) > Gravity(b); }

void CaptureThreadOutput(CapturedOutput* output) { tCapturedOutput = output; }

bool ThreadOutputCaptured() { return tCapturedOutput != nullptr; }

void PrintOut(const QString& text)
{
    if (tCapturedOutput)
        tCapturedOutput->out += text;
    else
        std::fputs(text.toUtf8().constData(), stdout);
}

void PrintError(const QString& text)
{
    if (tCapturedOutput)
        tCapturedOutput->err += text;
    else
        std::fputs(text.toUtf8().constData(), stderr);
}
