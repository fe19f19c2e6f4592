// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from the printer, in any pieces, as the answer to one command:
// text and binary answers, with and without the echo to wait for or the
// request whose echo starts the answer.

#include "FuzzTransport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const uint8_t flags = data[0];
    FuzzClock clock;
    PrinterConnection wire = FuzzConnection(clock, data + 1, size - 1);

    const PJLAnswer answer = flags & 1 ? PJLAnswer::kBinary : PJLAnswer::kText;
    const QByteArray command = QByteArrayLiteral("@PJL INFO ID\r\n");
    const QByteArray echo = flags & 2 ? command : QByteArray();
    // Skip-line with or without the request whose echo must start the answer.
    const QByteArray request = !(flags & 2) && (flags & 4) ? command : QByteArray();
    QByteArray reply;
    const int32_t status = wire.GetPJLResponse(reply, answer, echo, request);
    // The reader ends on an answer or a failure, never with the timer left
    // running, and never holds more than an answer may.
    if (status > 0)
        __builtin_trap();
    if (uint64_t(reply.size()) > uint64_t(PrinterConnection::kAnswerBodyLimit) + PrinterConnection::kAnswerTextLimit)
        __builtin_trap();
    return 0;
}
