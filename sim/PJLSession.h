// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/SimStore.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What the simulated printer is.
struct SimPrinterSettings {
    QByteArray model = "Zan Color Simulator";
    bool fileSystem = true;
    bool profiles = true;
    // The answer to the ICC-support question: "MMmm-MMmm" (hexadecimal major
    // and minor of the lowest and highest version), or "0" for none stated.
    QByteArray iccVersions = "0200-0440";
    // Reads stored files back (FSUPLOAD); false answers every read with FILEERROR.
    bool fileReads = true;
    // Takes profile downloads in full but keeps nothing of their data (no
    // exchange, no data written: the file is stored empty at its size, so a
    // listing still shows it), so that a benchmark measures the wire, not
    // the disk.
    bool discardProfiles = false;
    // Takes profile downloads in full but stores only their first bytes, as a
    // printer whose card fills or fails mid-write does.
    std::optional<uint64_t> profileKeepBytes;
    // Hostile printers. Every resource read answers with this catalogue text
    // instead of the store's, when set.
    std::optional<QString> rawCatalogue;
    // Bytes sent after every binary body, before its form feed.
    QByteArray afterBody;
};

// The printer's side of one link: splits the byte stream into UEL-framed PJL
// command lines and download data, carries out each request on the store and
// hands every answer, whole, to the answer function.
//
// Answers are framed as printers frame them: the command line echoed as it
// arrived (CR LF included), the answer text, a form feed; a resource read puts
// a 4-byte big-endian length and that many bytes of UTF-16 text between the
// echo and the form feed.
class PJLSession {
public:
    using AnswerFunction = std::function<void(const QByteArray&)>;

    PJLSession(const SimStore& store, const SimPrinterSettings& settings, AnswerFunction answer);
    ~PJLSession();

    // Everything that arrived; false when the printer ends the link (it
    // refused a download, so the data that follows cannot be framed).
    bool Feed(const char* data, size_t length);

private:
    void HandleLine(const QByteArray& line);
    bool BeginDownload(const QByteArray& line);
    void Answer(const QByteArray& echo, const QByteArray& text);
    void AnswerBinary(const QByteArray& echo, const QByteArray& body);

    const SimStore& mStore;
    SimPrinterSettings mSettings;
    AnswerFunction mAnswer;

    QByteArray mLine;
    bool mDiscardingLine = false;
    uint64_t mDataRemaining = 0;
    // A profile whose data is being discarded: its name and size.
    QByteArray mDiscardedName;
    uint64_t mDiscardedSize = 0;
    // Of the download in flight, how many more bytes are stored.
    uint64_t mKeepRemaining = UINT64_MAX;
    std::unique_ptr<SimStore::Download> mDownload;
};
