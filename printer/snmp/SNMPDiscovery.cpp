// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/snmp/SNMPDiscovery.h"

#include "base/TickClock.h"
#include "printer/PrinterStatus.h"
#include "printer/snmp/SNMP.h"
#include "printer/transport/UdpSocket.h"

#include <QStringDecoder>
#include <cstring>
#include <memory>

namespace {

const char kVendorNameObject[] = "1.3.6.1.4.1.4675.1.1.1.1.1.3530.0";
const char kSysNameObject[] = "1.3.6.1.2.1.1.5.0";
const char kSysDescrObject[] = "1.3.6.1.2.1.1.1.0";

constexpr int32_t kTextCapacity = 1024;
// Stale answers are taken off the queue before a request goes out; a peer
// that floods us must not hold discovery there.
constexpr int kMaxStaleDatagrams = 4096;

bool DescriptionMatches(const QByteArray& description, const QStringList& descriptions)
{
    // Stateless: a sequence cut off at the end is an error, not a wait for
    // bytes that will never come.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(description);
    if (decoder.hasError())
        return false;
    for (const QString& wanted : descriptions) {
        if (!wanted.isEmpty() && text.contains(wanted, Qt::CaseSensitive))
            return true;
    }
    return false;
}

int MillisecondsFor(int32_t ticks)
{
    return static_cast<int>((int64_t {ticks} * 1000 + kTicksPerSecond - 1) / kTicksPerSecond);
}

} // namespace

const char* const kDiscoveryObjects[] = {kVendorNameObject, kSysNameObject, kSysDescrObject, nullptr};

bool ExamineDiscoveryAnswer(const uint8_t* datagram, int32_t length, const std::array<uint8_t, 4>& source,
                            const QStringList& descriptions, DiscoveredPrinter* printer)
{
    QByteArray vendor;
    QByteArray systemName;
    bool vendorSeen = false;
    bool descriptionMatched = false;

    char name[kTextCapacity];
    char value[kTextCapacity];
    for (int32_t index = 0;; ++index) {
        int32_t requestID = 0;
        const int32_t tag =
            SNMPResponseParse(datagram, length, index, &requestID, name, sizeof name, value, sizeof value);
        if (tag < 0)
            break;
        // Only answers to our own request count; anything else on our port
        // is not one.
        if (requestID != kDiscoveryRequestID)
            return false;
        if (tag != kSNMPTagOctetString)
            continue;
        if (std::strcmp(name, kVendorNameObject) == 0) {
            vendorSeen = true;
            vendor = QByteArray(value);
        } else if (std::strcmp(name, kSysDescrObject) == 0) {
            if (!descriptionMatched)
                descriptionMatched = DescriptionMatches(QByteArray(value), descriptions);
        } else if (std::strcmp(name, kSysNameObject) == 0) {
            systemName = QByteArray(value);
        }
    }
    if (!vendorSeen || !descriptionMatched)
        return false;

    printer->ipAddress = source;
    printer->name = vendor;
    if (!systemName.isEmpty())
        printer->name +=
            QStringLiteral(" (%1.%2.%3.%4)").arg(source[0]).arg(source[1]).arg(source[2]).arg(source[3]).toUtf8();
    return true;
}

DiscoveryRound::DiscoveryRound(DatagramSocket& socket, const DiscoveryTarget& target, const QStringList& descriptions)
    : mSocket(socket), mTarget(target), mDescriptions(descriptions)
{
}

PrinterStatus DiscoveryRound::Begin()
{
    mOver = true;
    uint8_t buffer[kDiscoveryReceiveCapacity];
    DatagramSource source;
    // Answers that came after the last round's window are still queued on
    // the kept socket; they answered that round, not this one.
    for (int i = 0; i < kMaxStaleDatagrams; ++i) {
        const int32_t received = mSocket.ReceiveFrom(buffer, sizeof buffer, &source);
        if (received == kPrinterNoData)
            break;
        if (received < 0)
            return PrinterStatus(received);
    }

    uint8_t request[kDiscoveryRequestCapacity];
    const int32_t length = SNMPBuildGetRequestMulti(request, sizeof request, kDiscoveryObjects, kDiscoveryRequestID);
    if (length < 0)
        return kPrinterBadArgument;
    if (const PrinterStatus sent = mSocket.SendTo(mTarget.address, mTarget.port, request, static_cast<size_t>(length));
        sent != kPrinterOK)
        return sent;
    mDeadline = TickCount() + kDiscoveryWindowTicks;
    mOver = false;
    return kPrinterOK;
}

PrinterStatus DiscoveryRound::Read(const DiscoveredHandler& found)
{
    if (mOver)
        return kPrinterOK;
    auto buffer = std::make_unique<uint8_t[]>(kDiscoveryReceiveCapacity);
    DatagramSource source;
    for (;;) {
        const int32_t received = mSocket.ReceiveFrom(buffer.get(), kDiscoveryReceiveCapacity, &source);
        if (received < 0 && received != kPrinterNoData) {
            mOver = true;
            return PrinterStatus(received);
        }
        // A datagram cut to the buffer is no answer to this request (they are
        // far smaller); neither is one from another port than we asked.
        if (received >= 0 && received <= kDiscoveryReceiveCapacity && source.port == mTarget.port) {
            DiscoveredPrinter printer;
            if (ExamineDiscoveryAnswer(buffer.get(), received, source.address, mDescriptions, &printer))
                found(printer);
        }
        if (TicksLeft() <= 0) {
            mOver = true;
            return kPrinterOK;
        }
        if (received == kPrinterNoData)
            return kPrinterOK;
    }
}

int32_t DiscoveryRound::TicksLeft() const { return mOver ? 0 : TicksUntil(mDeadline, TickCount()); }

PrinterStatus RunDiscoveryRound(DatagramSocket& socket, const DiscoveryTarget& target, const QStringList& descriptions,
                                const DiscoveredHandler& found)
{
    DiscoveryRound round(socket, target, descriptions);
    if (const PrinterStatus begun = round.Begin(); begun != kPrinterOK)
        return begun;
    for (;;) {
        if (const PrinterStatus read = round.Read(found); read != kPrinterOK)
            return read;
        if (round.IsOver())
            return kPrinterOK;
        // A window that ended since the read is seen by the next one.
        if (const int32_t left = round.TicksLeft(); left > 0) {
            if (const PrinterStatus waited = socket.WaitReadable(MillisecondsFor(left)); waited != kPrinterOK)
                return waited;
        }
    }
}
