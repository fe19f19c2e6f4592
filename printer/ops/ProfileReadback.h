// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/ZanType.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

class PrinterConnection;

// Reading stored profiles back from the printer's storage with PJL FSUPLOAD.
//
// The printer keeps a profile file as it was sent, with every pair of adjacent
// bytes exchanged; the size comes from the kind directory's listing. What comes
// back is exchanged again and must be a valid ICC profile of exactly the listed
// size before anyone gets it: a printer that refuses, stays silent or sends
// something else never yields bytes.

// "@PJL FSUPLOAD FORMAT:BINARY NAME="name" OFFSET=offset SIZE=size" and CR LF.
// The caller checks the name with IsSafePJLName.
QByteArray PJLUploadCommand(const QByteArray& name, uint32_t offset, uint32_t size);

// The size that an FSDIRLIST answer gives for the file fileName ("5_Pro_icc
// TYPE=FILE SIZE=3144"); nothing when the listing has no such file.
std::optional<uint64_t> ListedFileSize(const QByteArray& listing, const QByteArray& fileName);

// The exchange of every pair of adjacent bytes, done or undone; an odd last
// byte stays where it is, as the upload sends it.
QByteArray ExchangeBytePairs(const QByteArray& bytes);

// What one FSUPLOAD exchange gave.
struct PJLUploadReply {
    int32_t status = 0; // of the link: 0, or a negative printer status
    QByteArray data; // the bytes as the printer sent them
    QByteArray refusal; // the printer's error text instead of data ("FILEERROR=3"), else empty
};

// One FSUPLOAD exchange on the connection: UEL, the command, the printer's
// echo of it and the bytes that follow, UEL. The echo's own SIZE, when it
// states fewer bytes than asked, is what is read. Unsolicited status blocks
// and stray lines before the echo are skipped. Every wait for the printer
// runs on a 20-second silence timer, re-armed by each byte.
PJLUploadReply PJLUpload(PrinterConnection& connection, const QByteArray& name, uint32_t offset, uint32_t size);

// The outcome of reading one stored profile back.
struct StoredProfile {
    enum Outcome : uint8_t {
        kRead, // bytes hold the profile as it was uploaded
        kNoAnswer, // the link failed or the printer stayed silent (status)
        kNotListed, // the kind's directory does not list the file (printerSaid: its answer)
        kRefused, // the printer answered the read with an error (printerSaid)
        kNotAProfile, // what came back is no valid profile of the listed size (problem)
    };
    Outcome outcome = kNoAnswer;
    int32_t status = 0;
    QByteArray name; // the printer-side file name
    uint64_t listedSize = 0;
    QString printerSaid; // the printer's words, as plain text
    QString problem; // what is wrong with what came back
    QByteArray bytes; // in file order; empty unless kRead

    bool ok() const { return outcome == kRead; }
    // "the printer did not answer (...)", "the printer refused: FILEERROR=3", ...
    QString Explanation() const;
};

// Reads stored profiles back on one connection; each kind's directory is
// listed once. Reports "ProgressReadingProfile". The connection must outlive
// the reader; one reader per connection, on the connection's thread.
class ProfileReadback {
public:
    explicit ProfileReadback(PrinterConnection& connection);

    StoredProfile Read(ZanType kind, uint32_t profileID);

private:
    PrinterConnection& mConnection;
    // Directory name -> its listing answer.
    std::map<QByteArray, QByteArray> mListings;
};
