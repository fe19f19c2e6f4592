// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/PJLSession.h"
#include "sim/SimStore.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>

// The ways the simulated printer misbehaves. Byte counts are per link: each
// new connection starts again from 0.
struct SimFaults {
    bool silent = false; // reads everything, never answers
    std::optional<uint64_t> stopAfter; // sends this many answer bytes, then falls silent
    std::optional<uint64_t> closeAfter; // sends this many answer bytes, then closes the link
    int slowMilliseconds = 0; // pause before every answer byte and every block of data read
    int slowDataMilliseconds = 0; // pause before every block of data read only: a slow link for uploads
    QByteArray stale; // sent before every answer, as if left from an earlier one
    bool unsolicitedStatus = false; // a USTATUS block when the link opens and before every answer
    bool endlessText = false; // every answer: its echo line, then text without end
};

// What the printer does with its links.
struct SimLinkSettings {
    // A link on which nothing arrives for this long is closed, as a printer
    // ends a job whose sender went away.
    int idleMilliseconds = 90 * 1000;
    // Links served at once; later clients wait in the backlog.
    int maxLinks = 8;
};

// The printer's TCP side: one listening socket and up to maxLinks links
// served at once, each on a thread of its own, until the stop descriptor
// becomes readable. Requests are carried out one at a time (a printer runs
// one job at a time), and bytes already waiting on an earlier link are
// carried out before those of a later one, so a client that opens a new link
// finds the work it sent on its old ones done.
class SimServer {
public:
    SimServer(const SimStore& store, const SimPrinterSettings& settings, const SimFaults& faults,
              const SimLinkSettings& links = {});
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

    // Serves until the stop descriptor fires, then ends every link.
    void Run(int stopFd);

private:
    class Link;
    struct LinkEntry;

    void Serve(int client, LinkEntry& self, int stopFd);
    // Waits until no link accepted before order has bytes waiting or is
    // carrying bytes out; false when the stop descriptor fired.
    bool WaitForEarlierLinks(uint64_t order, int stopFd);

    const SimStore& mStore;
    SimPrinterSettings mSettings;
    SimFaults mFaults;
    SimLinkSettings mLinkSettings;
    int mListener = -1;
    uint16_t mPort = 0;
    int mListenErrno = 0; // why the last Listen failed

    std::mutex mJob; // one request carried out at a time
    std::mutex mLinksLock;
    std::list<LinkEntry*> mLinks; // in the order they were accepted
    std::condition_variable mLinksEnded;
};
