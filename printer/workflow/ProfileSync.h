// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Making a printer hold exactly the profiles of a folder, for every front
// end: tesselctl sync and the main window's Sync with Folder…. The folder is
// a backup folder (printer/PrinterBackup.h), read with hand-written manifests
// allowed. Planning only reads the printer; carrying a plan out changes it in
// a safe order and stops at the first step that fails. Nothing here prints or
// shows anything.

#include "printer/ops/ProfileReadback.h"
#include "printer/workflow/KeepFolder.h"
#include "printer/workflow/PrinterBackup.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ZanType.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PrinterConnection;

enum class SyncAction : uint8_t {
    kKeep, // stored with the same file name, comment and bytes
    kAdd, // the number is free
    kReplace, // stored, but the file name or the bytes differ
    kComment, // stored with the same bytes and name; only the comment differs
    kDelete, // stored and not in the folder, and pruning was asked for
    kExtra, // stored and not in the folder; left alone
};

// "keep", "add", "replace", "comment", "delete", "extra".
QString SyncActionWord(SyncAction action);

// What became of one step.
enum class SyncStepResult : uint8_t {
    kPlanned,
    kDone,
    kFailed,
    kNotTried, // an earlier step of the same printer failed
};

// "planned", "done", "failed", "not-tried".
QString SyncResultWord(SyncStepResult result);

struct SyncStep {
    SyncAction action = SyncAction::kKeep;
    ZanType kind = kZanTypeNone;
    uint32_t id = 0;
    // What the folder wants (keep, add, replace, comment), else what the
    // printer stores (delete, extra).
    QString fileName;
    QString comment;
    // The catalogue's record, when the printer stores the number.
    QString storedFileName;
    QString storedComment;
    BackupEntry* entry = nullptr; // the folder's profile; null for delete and extra

    SyncStepResult result = SyncStepResult::kPlanned;
    // What the step came to once tried, or why it failed while planning
    // (kVersionRefused). A stored profile that could not be kept is
    // kKeepRefused or kKeepUnwritable, and was left as it was.
    WorkflowResult outcome;
    // What became of the stored profile a replace or a delete kept: where it
    // is, or why it could not be kept; kNotRead until one was tried.
    KeptProfile kept;

    bool Changes() const { return action != SyncAction::kKeep && action != SyncAction::kExtra; }
};

struct SyncPlan {
    enum Outcome : uint8_t {
        kPlanned,
        kNoList, // the catalogue could not be read
        kPrinterGone, // a read-back for the comparison went unanswered
    };
    Outcome outcome = kNoList;
    // In the folder's order, then what the printer stores beyond it in the
    // catalogue's order.
    std::vector<SyncStep> steps;

    bool Changes() const;
};

// Compares the folder (entries from ReadBackup) with what the printer stores.
// The caller holds the link open and has checked that the printer takes
// profiles and read its ICC version range. Bytes are compared without
// reading more than needed: the sizes the kind's directory lists, then the
// first 128 stored bytes; a matching header with a profile ID that the local
// bytes yield is the same profile, and only a profile without one is read
// back whole. A profile whose ICC version the printer refuses is planned and
// marked failed (kVersionRefused) at once, as is one the printer's range
// cannot be asked for (kPrinterUnavailable).
SyncPlan PlanSync(PrinterConnection& connection, std::vector<BackupEntry>& entries, bool prune);

// The profile ID an ICC header carries (bytes 84 to 99), when not all zero
// and equal to the MD5 of the profile's bytes with the flags, the rendering
// intent and the ID itself taken as zero; else nothing.
std::optional<QByteArray> VerifiedProfileID(const QByteArray& profile);

struct SyncOptions {
    // Where each stored profile goes before it is replaced or deleted; null
    // replaces and deletes without a copy (--no-keep).
    std::shared_ptr<KeepFolder> keep;
    // Told before each step that changes the printer (index counts from 0 up
    // to count), and after with what came of it.
    std::function<void(int index, int count, const SyncStep& step)> starting;
    std::function<void(const SyncStep& step)> finished;
    ProfileWorkflow::CatalogueReader reader;
};

// Carries the plan out: additions, then replacements and comment changes,
// then deletions; each stored profile that is replaced or deleted is first
// read back into the keep folder, and left alone when it cannot be. Stops at the first failed step; every later
// step is kNotTried. True when every step was done.
bool CarryOutSync(PrinterConnection& connection, SyncPlan& plan, const SyncOptions& options);
