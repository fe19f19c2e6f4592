// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl sync against simulators on loopback: the plan for each action, a
// dry run that changes nothing, a real run that converges and a second one
// that sends nothing, a refused replace that keeps the old profile, a folder
// refused before anything is sent, and twenty printers at once.

#include "IntegrationSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// What a trace shows of anything that changes the printer.
bool TraceChangesPrinter(const QByteArray& trace)
{
    return trace.contains("FSDOWNLOAD") || trace.contains("FSDELETE") || trace.contains("ZANWILDFSDELETE");
}

QByteArray RgbProfile(const QByteArray& description, int padding = 0)
{
    return IccBuilder()
        .DeviceClass("mntr")
        .ColorSpace("RGB ")
        .Tag("desc", DescElement(description))
        .Tag("cprt", TextElement(QByteArray(padding, 'c')))
        .Build();
}

QString WriteInto(const QString& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(QDir(dir).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return file.fileName();
}

// A hand-written sync folder: kind, id and file, a comment where given.
class SyncFolder {
public:
    void Add(int id, const QString& file, const QByteArray& bytes, const QString& comment = {})
    {
        WriteInto(mDir.path(), file, bytes);
        QJsonObject entry {{"kind", "rgb"}, {"id", id}, {"file", file}};
        if (!comment.isNull())
            entry.insert("comment", comment);
        mProfiles.append(entry);
        WriteManifest();
    }
    void WriteManifest(const QJsonArray& profiles) const
    {
        QFile file(mDir.filePath("manifest.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject {{"profiles", profiles}}).toJson());
    }
    void WriteManifest() const { WriteManifest(mProfiles); }
    QString Path() const { return mDir.path(); }
    QString FilePath(const QString& name) const { return mDir.filePath(name); }
    const QJsonArray& Profiles() const { return mProfiles; }

private:
    QTemporaryDir mDir;
    QJsonArray mProfiles;
};

void Add(const QString& address, ProfileFiles& files, const QString& name, const QByteArray& bytes, int id,
         const QString& comment)
{
    const CtlResult add =
        RunCtl({"add", "-p", address, files.Write(name, bytes), "--id", QString::number(id), "--comment", comment});
    ASSERT_EQ(add.exitCode, 0) << add.err.constData();
}

// The actions of a --json run, as "action kind id result".
QStringList Actions(const QJsonObject& result)
{
    QStringList actions;
    for (const QJsonValue& value : result.value("actions").toArray()) {
        const QJsonObject action = value.toObject();
        actions << QStringLiteral("%1 %2 %3 %4")
                       .arg(action.value("action").toString(), action.value("kind").toString())
                       .arg(action.value("id").toInt())
                       .arg(action.value("result").toString());
    }
    return actions;
}

QJsonObject Json(const CtlResult& result) { return QJsonDocument::fromJson(result.out).object(); }

TEST(SyncTest, PlanDryRunRealRunAndASecondRun)
{
    SimulatorProcess sim;
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    ProfileFiles files;
    const QByteArray kept = RgbProfile("Kept");
    const QByteArray oldTwo = RgbProfile("Old two");
    const QByteArray newTwo = RgbProfile("New two", 40);
    const QByteArray three = RgbProfile("Three");
    const QByteArray extra = RgbProfile("Extra");
    Add(address, files, "kept.icc", kept, 1, "Proofs");
    Add(address, files, "two.icc", oldTwo, 2, "Two");
    Add(address, files, "three.icc", three, 3, "Old words");
    Add(address, files, "extra.icc", extra, 4, "");

    SyncFolder folder;
    folder.Add(1, "kept.icc", kept, "Proofs");
    folder.Add(2, "two.icc", newTwo, "Two");
    folder.Add(3, "three.icc", three, "New words");
    folder.Add(5, "five.icc", RgbProfile("Five")); // no comment: empty
    QTemporaryDir work;
    const QString keep = work.filePath("keep");
    const QString trace = work.filePath("trace");

    const StoreSnapshot before = Snapshot(sim.StoreDir());
    const struct {
        QStringList options;
        const char* lastAction;
    } dryRuns[] = {{{}, "extra rgb 4 planned"}, {{"--prune"}, "delete rgb 4 planned"}};
    for (const auto& dry : dryRuns) {
        SCOPED_TRACE(dry.options.join(' ').toStdString());
        const CtlResult run = RunCtl(
            QStringList {"--trace", trace, "-p", address, "sync", folder.Path(), "--dry-run", "--json", "--keep", keep}
            + dry.options);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        const QJsonObject result = Json(run);
        EXPECT_EQ(result.value("schemaVersion").toInt(), 1);
        EXPECT_EQ(result.value("code").toString(), "done");
        EXPECT_TRUE(result.value("changed").toBool());
        EXPECT_EQ(Actions(result),
                  (QStringList {"keep rgb 1 planned", "replace rgb 2 planned", "comment rgb 3 planned",
                                "add rgb 5 planned", dry.lastAction}));
        EXPECT_FALSE(TraceChangesPrinter(ReadAll(trace)));
        EXPECT_EQ(Snapshot(sim.StoreDir()), before) << "a dry run leaves the store byte for byte";
        EXPECT_FALSE(QFile::exists(keep));
    }

    const CtlResult real = RunCtl({"-p", address, "sync", folder.Path(), "--prune", "--keep", keep});
    EXPECT_EQ(real.exitCode, 0) << real.err.constData();
    EXPECT_EQ(real.out,
              QByteArray("replace\trgb\t2\ttwo.icc\tdone\n"
                         "comment\trgb\t3\tthree.icc\tdone\n"
                         "add\trgb\t5\tfive.icc\tdone\n"
                         "delete\trgb\t4\textra.icc\tdone\n"
                         "sync ")
                  + address.toUtf8() + ": changed 4 (add 1, replace 1, comment 1, delete 1), 1 kept\n");
    const CtlResult list = RunCtl({"list", "-p", address});
    EXPECT_EQ(list.out,
              "rgb\t1\tkept.icc\tProofs\nrgb\t2\ttwo.icc\tTwo\nrgb\t3\tthree.icc\tNew words\n"
              "rgb\t5\tfive.icc\t\n");
    EXPECT_EQ(ReadAll(sim.KindDir("rgb") + "/2_Pro_icc"), newTwo);
    // What was replaced or deleted is in the keep folder, ready for restore.
    const QString kept2 = keep;
    EXPECT_EQ(ReadAll(kept2 + "/rgb-2.icc"), oldTwo);
    EXPECT_EQ(ReadAll(kept2 + "/rgb-4.icc"), extra);
    const QJsonArray keptManifest =
        QJsonDocument::fromJson(ReadAll(kept2 + "/manifest.json")).object().value("profiles").toArray();
    ASSERT_EQ(keptManifest.size(), 2);
    EXPECT_EQ(keptManifest[0].toObject().value("fileName").toString(), "two.icc");
    EXPECT_EQ(keptManifest[1].toObject().value("comment").toString(), "");

    const CtlResult again =
        RunCtl({"--trace", trace, "-p", address, "sync", folder.Path(), "--prune", "--json", "--keep", keep});
    EXPECT_EQ(again.exitCode, 0) << again.err.constData();
    EXPECT_FALSE(Json(again).value("changed").toBool());
    EXPECT_EQ(Json(again).value("status").toString(), "done");
    EXPECT_FALSE(TraceChangesPrinter(ReadAll(trace))) << "the second run sends no upload";
}

TEST(SyncTest, RefusedReplaceKeepsTheOldProfileAndStops)
{
    QTemporaryDir store;
    ProfileFiles files;
    const QByteArray old = RgbProfile("Old");
    {
        SimulatorProcess sim(SimulatorProcess::kAutoAddress, {}, store.path());
        ASSERT_EQ(sim.Start(), QString());
        Add(sim.Address(), files, "office.icc", old, 1, "Old");
        Add(sim.Address(), files, "other.icc", RgbProfile("Other"), 2, "");
    }
    // No room for the larger profile once the old one is gone.
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--free-bytes", "0"}, store.path());
    ASSERT_EQ(sim.Start(), QString());
    SyncFolder folder;
    folder.Add(1, "office.icc", RgbProfile("New", 4000), "Old");
    QTemporaryDir work;
    const QString keep = work.filePath("keep");

    const CtlResult run = RunCtl({"-p", sim.Address(), "sync", folder.Path(), "--prune", "--keep", keep, "--json"});
    EXPECT_EQ(run.exitCode, 5) << run.err.constData();
    const QJsonObject result = Json(run);
    EXPECT_EQ(Actions(result), (QStringList {"replace rgb 1 failed", "delete rgb 2 not-tried"}));
    const QString keptPath = keep + "/rgb-1.icc";
    EXPECT_EQ(ReadAll(keptPath), old);
    const QString message = result.value("actions").toArray()[0].toObject().value("message").toString();
    // Whether the printer took the old one back or not, it is named, with its copy.
    EXPECT_TRUE(message.contains("\"office.icc\"") || message.contains("is back")) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir(keep).absolutePath())) << message.toStdString();
    EXPECT_TRUE(QFile::exists(sim.KindDir("rgb") + "/2_Pro_icc")) << "no deletion after a failed step";
}

TEST(SyncTest, FolderIsCheckedBeforeAnythingIsSent)
{
    SimulatorProcess sim;
    ASSERT_EQ(sim.Start(), QString());
    QTemporaryDir work;
    const QString trace = work.filePath("trace");
    const QByteArray profile = RgbProfile("Office");
    const QByteArray digest = QCryptographicHash::hash(profile, QCryptographicHash::Sha256).toHex();
    const auto entry = [&](const QString& file) {
        return QJsonObject {{"kind", "rgb"},
                            {"id", 1},
                            {"file", file},
                            {"size", int(profile.size())},
                            {"sha256", QString::fromLatin1(digest)}};
    };
    const struct {
        const char* name;
        QString file;
        std::function<void(SyncFolder&)> spoil;
        const char* says;
    } cases[] = {
        {"changed after the manifest was written", "office.icc",
         [&](SyncFolder& f) { WriteInto(f.Path(), "office.icc", RgbProfile("Edited")); }, "is not the file"},
        {"a named pipe", "pipe.icc",
         [&](SyncFolder& f) { ASSERT_EQ(::mkfifo(QFile::encodeName(f.FilePath("pipe.icc")).constData(), 0600), 0); },
         "cannot read"},
        {"outside the folder", "../office.icc", [&](SyncFolder&) {}, "not a file inside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncFolder folder;
        WriteInto(folder.Path(), "office.icc", profile);
        folder.WriteManifest(QJsonArray {entry(c.file)});
        c.spoil(folder);
        QFile::remove(trace);
        const CtlResult run = RunCtl({"--trace", trace, "-p", sim.Address(), "sync", folder.Path()}, 10000);
        EXPECT_EQ(run.exitCode, 1) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
        EXPECT_EQ(ReadAll(trace), QByteArray()) << "nothing sent";
    }
}

TEST(SyncTest, TwentyPrintersThreeSilent)
{
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    QTemporaryDir work;
    QByteArray printers;
    for (int i = 0; i < 20; ++i) {
        const bool silent = i % 7 == 3; // 3, 10, 17
        sims.push_back(std::make_unique<SimulatorProcess>(SimulatorProcess::kAutoAddress,
                                                          silent ? QStringList {"--silent"} : QStringList {}));
        ASSERT_EQ(sims.back()->Start(), QString());
        printers += sims.back()->Address().toUtf8() + "\n";
    }
    const QString printerFile = WriteInto(work.path(), "printers", printers);
    SyncFolder folder;
    const QByteArray profile = RgbProfile("Fleet");
    folder.Add(1, "fleet.icc", profile, "Room 2");

    const CtlResult run = RunCtl(
        {"--printers", printerFile, "--timeout", "2", "sync", folder.Path(), "--json", "--keep", work.filePath("keep")},
        60000);
    EXPECT_EQ(run.exitCode, 2) << "the worst status: a printer unavailable";
    // The silent ones are given up on together, within one time-out.
    EXPECT_LT(run.milliseconds, 30000) << "within the time of one silent printer";
    const QJsonArray results = Json(run).value("printers").toArray();
    ASSERT_EQ(results.size(), 20) << run.out.constData();
    int converged = 0;
    for (int i = 0; i < 20; ++i) {
        const QJsonObject entry = results[i].toObject();
        const bool silent = i % 7 == 3;
        SCOPED_TRACE(entry.value("printer").toString().toStdString());
        EXPECT_EQ(entry.value("exit").toInt(), silent ? 2 : 0);
        const QJsonObject& result = entry;
        EXPECT_EQ(result.value("changed").toBool(), !silent);
        EXPECT_EQ(ReadAll(sims[size_t(i)]->KindDir("rgb") + "/1_Pro_icc"), silent ? QByteArray() : profile);
        converged += !silent && result.value("status").toString() == "done";
    }
    EXPECT_EQ(converged, 17);
}

} // namespace
