#pragma once

#include "PrinterOptions.h"

#include <QString>

// A backup folder: one .icc file per stored profile, named by kind and number
// ("rgb-5.icc"), and manifest.json, written last:
//
//   {"printer": "<display name>",
//    "profiles": [{"kind": "rgb", "id": 5, "fileName": "Office.icc", "comment": "Proofs",
//                  "size": 3144, "sha256": "<hex>", "file": "rgb-5.icc"}]}
//
// fileName and comment are what the printer's catalogue says (null when it
// says nothing); file is relative to the folder.

inline constexpr char kManifestFileName[] = "manifest.json";

// Reads every stored profile of the printer back into dir (made when
// missing). All or nothing: the files go to temporary names and are renamed
// into place, then the manifest, only once every profile read back whole. An
// exit status of Command.h; command names the caller in messages. listFiles
// prints one line per profile: kind, number, file.
int BackUpPrinter(const QString& command, const PrinterTarget& source, const QString& dir, bool listFiles);

// Uploads every profile of the backup in dir under its kind, number and
// comment, each file checked against the manifest first. A used number is
// skipped and reported unless replace, which replaces the stored profile.
int RestoreBackup(const QString& command, const PrinterTarget& target, const QString& dir, bool replace);
