// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>

// The one JSON document a run of tesselctl prints with --json. A command
// fills the object of its run (a thread's own, so that a run on many printers
// gathers one per printer) and main prints it when the command returns:
//
//   {"schemaVersion": 1, "exit": N, "code": "…", "message": "…" | null, …}
//
// "code" is stable English for scripts; "message" is the translated text of
// the same outcome; the command's own members stand beside them.

inline constexpr int kJsonSchemaVersion = 1;

// Whether this run prints JSON; set once, before any command runs.
void SetJsonOutput(bool on);
bool JsonOutput();

// A member of the calling thread's run object.
void SetJsonField(const QString& key, const QJsonValue& value);

// Notes what the run came to, for "code" and "message": of several, the one
// with the graver status stands (the first of equal ones).
void NoteOutcome(int status, const QString& code, const QString& message);

// The outcome members of an object that reports one thing (the run, or one
// file of an add): "status"-like key given by the caller, "code", "message".
void SetOutcomeMembers(QJsonObject& object, const QString& code, const QString& message);

// The calling thread's run object with its outcome for exit status, taken
// (the thread starts afresh); without "schemaVersion".
QJsonObject TakeRunObject(int status);

// The document text of object, indented, "schemaVersion" added.
QByteArray JsonDocumentText(QJsonObject object);

// A count JSON shows digit for digit, also above what a signed 64-bit
// integer holds (QJsonValue would show 2^64 - 1 as -1 or round it).
QJsonValue JsonUnsigned(uint64_t value);

// The English code of an exit status, for a run that noted no outcome.
QString CodeForStatus(int status);

// A four-character code as text without the blanks that pad it ("RGB ").
QString TrimmedCode(const QString& code);
