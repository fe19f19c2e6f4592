// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Sha256.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Published test vectors, fed whole and in uneven pieces.
TEST(Sha256Test, KnownDigestsWholeAndInPieces)
{
    struct Case {
        QByteArray input;
        const char* hex;
    };
    // The empty message has to stay first: after a second Finish the test compares against
    // cases[0], the digest of no data.
    const Case cases[] = {
        {QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {QByteArray("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256::HexOf(c.input), QByteArray(c.hex));
        Sha256 pieces;
        // Pieces grow 1, 4, 13, 40 and so on, with the last one clipped to what remains. The
        // 56-byte text is fed as 1, 4, 13 and 38 bytes. An empty input skips the loop, so Finish
        // then runs without an Add.
        for (qsizetype at = 0, step = 1; at < c.input.size(); at += step, step = step * 3 + 1)
            pieces.Add(QByteArrayView(c.input).sliced(at, std::min(step, c.input.size() - at)));
        EXPECT_EQ(Sha256::Hex(pieces.Finish()), QByteArray(c.hex));
        // Finished, it starts afresh.
        EXPECT_EQ(Sha256::Hex(pieces.Finish()), QByteArray(cases[0].hex));
    }
}

TEST(Sha256Test, FileIsReadThroughInBlocks)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big"));
    // The length is 786449, an odd number, so a reader using blocks of an even size has to end on
    // a partial one.
    QByteArray bytes(3 * 256 * 1024 + 17, Qt::Uninitialized);
    // The pattern repeats after 251 bytes, which divides no power of two, so blocks of such a size
    // that were swapped or read twice would change the digest.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 131 % 251);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes before OfFile opens the same path.
    file.close();

    const Sha256::FileDigest digest = Sha256::OfFile(path);
    ASSERT_TRUE(digest.ok) << digest.error.toStdString();
    EXPECT_EQ(digest.size, uint64_t(bytes.size()));
    EXPECT_EQ(Sha256::Hex(digest.digest), Sha256::HexOf(bytes));
}

// Opening a pipe for reading would wait for a writer for ever; a link may
// lead anywhere.
TEST(Sha256Test, OnlyRegularFilesAreRead)
{
    const QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link"));
    QFile target(dir.filePath(QStringLiteral("target")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    // The target exists and is a regular file, so a refusal can only be due to the link itself.
    ASSERT_TRUE(QFile::link(target.fileName(), link));

    for (const QString& path : {QFile::decodeName(fifo), link, dir.path(), dir.filePath(QStringLiteral("none"))}) {
        const Sha256::FileDigest digest = Sha256::OfFile(path);
        EXPECT_FALSE(digest.ok) << path.toStdString();
        EXPECT_FALSE(digest.error.isEmpty()) << path.toStdString();
    }
}

} // namespace
