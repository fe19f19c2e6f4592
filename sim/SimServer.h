#pragma once

#include "sim/PJLSession.h"
#include "sim/SimStore.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The ways the simulated printer misbehaves. Byte counts are per link: each
// new connection starts again from 0.
struct SimFaults {
    bool silent = false; // reads everything, never answers
    std::optional<uint64_t> stopAfter; // sends this many answer bytes, then falls silent
    std::optional<uint64_t> closeAfter; // sends this many answer bytes, then closes the link
    int slowMilliseconds = 0; // pause before every answer byte
    QByteArray stale; // sent before every answer, as if left from an earlier one
    bool unsolicitedStatus = false; // a USTATUS block when the link opens and before every answer
    bool endlessText = false; // every answer: its echo line, then text without end
};

// The printer's TCP side: one listening socket, links served one after
// another (a printer takes one job at a time; later clients wait in the
// backlog), until the stop descriptor becomes readable.
class SimServer {
public:
    SimServer(const SimStore& store, const SimPrinterSettings& settings, const SimFaults& faults);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // address is a dotted IPv4 address or a host name; port 0 takes any free
    // port (see Port). false with a message when the socket cannot be bound.
    bool Listen(const QByteArray& address, uint16_t port, QString& error);
    // The same on a loopback address no one listens on at that port, taken at
    // random from 127.0.0.0/8 outside 127.0.0.x (where people pick theirs), so
    // that parallel runs never meet. address becomes the one taken.
    bool ListenOnFreeLoopback(uint16_t port, QByteArray& address, QString& error);
    uint16_t Port() const { return mPort; }

    void Run(int stopFd);

private:
    // Serves one link; false when the stop descriptor fired.
    bool Serve(int client, int stopFd);
    // Sends one answer through the fault modes.
    void SendAnswer(int client, int stopFd, const QByteArray& answer);
    bool SendAll(int client, int stopFd, const char* data, size_t length);
    // The echo line of answer, then lines of text until the link fails.
    void SendEndlessText(int client, int stopFd, const QByteArray& answer);

    const SimStore& mStore;
    SimPrinterSettings mSettings;
    SimFaults mFaults;
    int mListener = -1;
    uint16_t mPort = 0;
    int mListenErrno = 0; // why the last Listen failed

    // The current link.
    uint64_t mSent = 0;
    bool mHung = false;
    bool mCloseNow = false;
    bool mStopping = false;
};
