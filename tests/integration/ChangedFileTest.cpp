// SPDX-License-Identifier: GPL-3.0-or-later
// A profile file rewritten while it is being sent must not be stored as a
// mixture of its two versions and reported as added.

#include "IntegrationSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kRgbDir = QStringLiteral("1/common/smaps_env/color/addon/rgb/");

// Waits (bounded) until the upload of rgb 5 is under way: the simulator
// has made the kind's folder for it, and any profile stored there before
// has been deleted for it. (The download itself has no name until whole.)
bool UploadBegun(const QString& folder)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        if (QFileInfo(folder).isDir() && !QFileInfo::exists(folder + QStringLiteral("5_Pro_icc")))
            return true;
        QThread::msleep(1);
    }
    return false;
}

TEST(ChangedFileTest, AFileRewrittenDuringItsUploadIsRemovedAndFails)
{
    ProfileFiles files;
    // Large enough to outlast the socket buffers while the slow printer reads it.
    const QByteArray big = IccBuilder()
                               .DeviceClass("mntr")
                               .ColorSpace("RGB ")
                               .Tag("desc", DescElement("Big"))
                               .Tag("cprt", TextElement(QByteArray(48 << 20, 'a')))
                               .Build();
    const QByteArray old = IccBuilder().DeviceClass("mntr").ColorSpace("RGB ").Tag("desc", DescElement("Old")).Build();

    const struct {
        const char* name;
        QStringList extra;
        bool replacing;
    } kCases[] = {{"a free number", {}, false}, {"a replace", {"--replace"}, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir store;
        SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--slow-bytes", "1"}, store.path());
        ASSERT_EQ(sim.Start(), QString());
        if (c.replacing) {
            ASSERT_EQ(
                RunCtl({"add", "-p", sim.Address(), files.Write(QStringLiteral("old.icc"), old), "--id", "5"}, 60000)
                    .exitCode,
                0);
        }
        const StoreSnapshot before = Snapshot(store.path());
        const QString path = files.Write(QStringLiteral("big.icc"), big);

        CtlRun add(QStringList {"add", "-p", sim.Address(), path, "--id", "5"} + c.extra);
        if (!UploadBegun(store.filePath(kRgbDir))) {
            const CtlResult early = add.Finish(60000);
            FAIL() << "no upload began; tesselctl ended " << early.exitCode << ": " << early.err.constData();
        }
        // Rewritten in place, near its end, as a program saving over it does.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(big.size() - (1 << 20)));
        ASSERT_EQ(file.write(QByteArray(1 << 20, 'b')), 1 << 20);
        file.close();

        const CtlResult result = add.Finish(60000);
        EXPECT_EQ(result.exitCode, 1) << result.err.constData();
        EXPECT_TRUE(result.err.contains(AlertText("FileChangedError", "FileChangedDesc"))) << result.err.constData();
        EXPECT_TRUE(QString::fromUtf8(result.err)
                        .contains(QStringLiteral("the file changed while it was being sent"), Qt::CaseInsensitive));
        // Nothing of it stays; a replaced profile is back.
        EXPECT_EQ(Snapshot(store.path()), before);
    }
}

} // namespace
