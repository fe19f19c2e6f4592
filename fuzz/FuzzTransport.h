// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/TickClock.h"
#include "printer/PrinterConnection.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

// A clock that moves only when the transport says so.
class FuzzClock final : public TickClock {
public:
    FuzzClock() { SetTickClock(this); }
    ~FuzzClock() override { SetTickClock(nullptr); }
    uint32_t Ticks() const override { return mNow; }
    void Advance(uint32_t ticks) { mNow += ticks; }

private:
    uint32_t mNow = 0x7FFFFF00; // close to the signed wrap, on purpose
};

// A transport whose answer bytes come from the fuzzer's input in pieces
// the input chooses: each piece is one length byte (0 = an empty read that
// costs a tenth of a second) followed by that many bytes. Writes succeed.
// When the input runs out the printer goes silent, so every exchange ends
// by the death timer at the latest.
class FuzzTransport final : public PrinterTransport {
public:
    FuzzTransport(FuzzClock& clock, const uint8_t* data, size_t size) : mClock(clock), mData(data), mSize(size) {}

    int32_t Read(char* buffer, uint32_t maximum) override
    {
        if (mPieceLeft == 0) {
            if (mPos >= mSize) {
                mClock.Advance(6);
                return 0;
            }
            mPieceLeft = mData[mPos++];
            if (mPieceLeft == 0) {
                mClock.Advance(6);
                return 0;
            }
        }
        const size_t count = std::min<size_t>({maximum, mPieceLeft, mSize - mPos});
        if (count == 0) {
            mPieceLeft = 0;
            mClock.Advance(6);
            return 0;
        }
        std::memcpy(buffer, mData + mPos, count);
        mPos += count;
        mPieceLeft -= count;
        return static_cast<int32_t>(count);
    }

    int32_t Write(const char*, uint32_t length) override { return static_cast<int32_t>(length); }
    ConnectionType GetConnectionType() const override { return kConnectionTCP; }
    QString CopyTransportName() override { return QStringLiteral("Fuzz"); }
    PrinterStatus OpenLink() override { return kPrinterOK; }
    PrinterStatus CloseLink() override { return kPrinterOK; }

private:
    FuzzClock& mClock;
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
    size_t mPieceLeft = 0;
};

// The real connection over a FuzzTransport.
inline PrinterConnection FuzzConnection(FuzzClock& clock, const uint8_t* data, size_t size)
{
    return PrinterConnection(std::make_unique<FuzzTransport>(clock, data, size));
}
