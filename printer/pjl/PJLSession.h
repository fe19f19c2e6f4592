// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/TickClock.h"
#include "printer/PrinterStatus.h"
#include "printer/transport/PrinterTransport.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <memory>

// The shape of an answer, as DoPJLCommand and GetPJLResponse are told it.
enum class PJLAnswer : uint8_t {
    kText, // text up to the form feed
    kBinary, // a 4-byte big-endian length, that many body bytes, then text up to the form feed
};

// Where the answer starts.
enum class PJLEcho : uint8_t {
    kSkipLine, // after the first LF (the printer's echo of the command line)
    kMatch, // after the printer has echoed the exact command text
};

// The PJL engine over one transport: the nesting of Open and Close, the UEL
// framing of each exchange, reading and delimiting the answer, the death
// timer every wait is measured by, cancel, and the protocol log.
//
// Every exchange is synchronous: UEL, one "@PJL" command line, the printer's
// answer when one is read, UEL. While the session waits for the printer the
// death timer (20 seconds unless SetTimeoutTicks says otherwise) runs on the
// tick clock (base/TickClock.h), re-armed by every byte that arrives, and
// Cancel ends the wait at once; each wait calls ProgressDialogBusy
// (printer/Progress.h), which may dispatch user-interface events, so callers
// must not start a second exchange on the same session from inside one.
//
// The nesting of Open and Close is counted here, once for every transport,
// so that no two transports can disagree on what a nested or an unmatched
// Close does.
//
// One thread drives a session; Cancel alone may be called from any thread.
class PJLSession final : public TransportWaiter {
public:
    // 20 seconds of silence end a wait, unless the time-out was set.
    static constexpr uint32_t kDeathTicks = 1200;
    // The longest time-out SetTimeoutTicks takes (a day): far inside the
    // range the wrapping tick difference can tell.
    static constexpr uint32_t kMaxTimeoutTicks = 24 * 3600 * kTicksPerSecond;
    // The most a binary body read asks for.
    static constexpr uint32_t kReadBufferSize = 1024;
    // The most a delimited read (echo line, text up to the form feed) asks
    // for: a buffering transport hands long text answers over in large runs.
    static constexpr uint32_t kTextReadSize = 64 * 1024;
    // The bounds of one answer, far above any real one, so that a printer
    // that never stops sending can take neither the memory nor the time: a
    // binary body may announce at most 16 MiB (a whole catalogue of four
    // kinds of 251 profiles is about 1 MB of UTF-16), the rest of an answer
    // (echo, status blocks, text) may come to at most 4 MiB (a directory
    // listing of 1000 entries is about 100 KB), and an answer must be
    // complete 2 minutes after its wait began, however steadily its bytes
    // arrive. Past any of them the exchange fails (kPrinterAnswerTooLong,
    // kPrinterAnswerTooSlow) and the link is closed.
    static constexpr uint32_t kAnswerBodyLimit = 16u << 20;
    static constexpr uint32_t kAnswerTextLimit = 4u << 20;
    static constexpr uint32_t kAnswerDeadlineTicks = 120 * 60;

    // address names the peer in the protocol log.
    PJLSession(std::unique_ptr<PrinterTransport> transport, const QByteArray& address);
    ~PJLSession();
    PJLSession(const PJLSession&) = delete;
    PJLSession& operator=(const PJLSession&) = delete;

    PrinterTransport& Transport() { return *mTransport; }
    // The peer's name in the protocol log.
    const QByteArray& GetAddress() const { return mAddress; }
    const PrinterTransport& Transport() const { return *mTransport; }

    // Open: when no link is up, establish one (the transport's OpenLink); on
    // success add one level and return 0, on failure leave the count and
    // return a negative status. Close: drop one level, ending the link at the
    // last (CloseLink, whose status it returns); a nested Close returns 0, and
    // a Close with no open level returns 0 and touches nothing.
    PrinterStatus Open();
    PrinterStatus Close();
    // Ends the link at once, whatever the nesting: after an answer that
    // cannot be trusted nothing more is read from it. A cancelled link is
    // aborted (PrinterTransport::AbortLink). The levels stay counted; the
    // next Open establishes a fresh link.
    void DropLink();
    bool IsLinkUp() const { return mLinkUp; }
    // The current nesting depth of Open/Close.
    int32_t GetOpenCount() const { return mOpenCount; }

    // The transport's byte operations; each transport answers
    // kPrinterNotConnected without a link.
    int32_t Read(char* buffer, uint32_t maximum);
    int32_t ReadThrough(char* buffer, uint32_t maximum, char delimiter);
    int32_t Write(const char* buffer, uint32_t length);
    void DiscardWaiting();

    // One exchange: Open, drop what waits, UEL, the command, the answer when
    // reply is given, UEL, Close. The command goes out exactly as given; in
    // skip-line its answer must start with the echo of its own line. What
    // goes out before the answer is one Write (with the closing UEL, when
    // no answer is read), so a printer gets each request in one segment.
    PrinterStatus DoPJLCommand(const QByteArray& command, QByteArray* reply, PJLAnswer answer, PJLEcho echo);
    // Reads one answer into reply (cleared first), as PJLAnswerReader
    // delimits it. echo is the command text to wait for; empty means the
    // answer starts after its first line, which must echo request when that
    // is given. Unsolicited status blocks before it are dropped. On failure
    // reply keeps the bytes collected so far, and the link is dropped when
    // the answer broke off (time-out, failed read, an answer too long, too
    // slow or not this request's): what follows on it cannot be trusted.
    PrinterStatus GetPJLResponse(QByteArray& reply, PJLAnswer answer, const QByteArray& echo = {},
                                 const QByteArray& request = {});
    PrinterStatus SendUEL();
    // How many bytes of the last answer's reply came in its binary body.
    qsizetype GetAnswerBodySize() const { return mAnswerBodySize; }

    // Stops the exchange under way within one poll slice, from any thread
    // (a signal handler too: it only sets a flag) or from the event handling
    // ProgressDialogBusy runs during a wait. The wait ends with
    // kPrinterCancelled and the link is dropped; every exchange after it fails
    // the same way at once, nothing sent, until the outermost Close ends the
    // sequence or ResetCancel is called.
    void Cancel()
    {
        mCancelled.store(true, std::memory_order_relaxed);
        mCancels.fetch_add(1, std::memory_order_relaxed);
    }
    bool IsCancelled() const override { return mCancelled.load(std::memory_order_relaxed); }
    // Lets exchanges run again, for clean-up after a cancel.
    void ResetCancel() { mCancelled.store(false, std::memory_order_relaxed); }
    // How often Cancel was called: a cancel is let go when its sequence
    // ends, so work of many sequences tells by this whether it was stopped.
    uint32_t GetCancelCount() const { return mCancels.load(std::memory_order_relaxed); }

    // The silence that ends a wait (connect, name lookup, an answer's gap
    // between bytes), in ticks of 1/60 s: 1 to kMaxTimeoutTicks, clamped.
    // A new session takes GetDefaultTimeoutTicks. An answer may take
    // kAnswerDeadlineTicks or the time-out, whichever is longer.
    void SetTimeoutTicks(uint32_t ticks);
    uint32_t GetTimeoutTicks() const { return mTimeoutTicks; }
    // The time-out of sessions made from now on, for the whole process;
    // kDeathTicks until set. Any thread.
    static void SetDefaultTimeoutTicks(uint32_t ticks);
    static uint32_t GetDefaultTimeoutTicks();

    // The death timer, on the tick clock.
    void resetDeathTimer() override;
    void cancelDeathTimer() override;
    // Calls ProgressDialogBusy, then disarms the timer when it ran out or
    // the exchange was cancelled. True when the timer is not armed.
    bool checkForDeath() override;
    bool IsDeathTimerArmed() const override { return mDeathTimerArmed; }

private:
    std::unique_ptr<PrinterTransport> mTransport;
    QByteArray mAddress;
    int32_t mOpenCount = 0;
    bool mLinkUp = false;
    uint32_t mDeathTime = 0;
    bool mDeathTimerArmed = false;
    // Whether this silence of an open link has been reported (ProgressDialogSilent).
    bool mSilenceSaid = false;
    uint32_t mTimeoutTicks = GetDefaultTimeoutTicks();
    std::atomic<bool> mCancelled {false};
    std::atomic<uint32_t> mCancels {0};
    qsizetype mAnswerBodySize = 0;
};
