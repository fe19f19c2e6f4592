// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads and the PJL file operations (download, directories, deletion).

#include "printer/ops/PrinterFiles.h"

#include "printer/Progress.h"
#include "printer/pjl/PJLCommands.h"
#include "printer/pjl/ProtocolLog.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TESSEL_SWAP_VECTORS 1
#endif

namespace {

#ifdef TESSEL_SWAP_VECTORS
// Each 16-bit word shifted both ways: every x86-64 processor has SSE2, and
// AVX2 takes twice as much a step where the processor has it. Both return
// how many bytes they exchanged (whole vectors only).
__attribute__((target("avx2"))) qsizetype SwapPairsAvx2(const char* in, char* out, qsizetype count)
{
    qsizetype i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_or_si256(_mm256_slli_epi16(a, 8), _mm256_srli_epi16(a, 8)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 32),
                            _mm256_or_si256(_mm256_slli_epi16(b, 8), _mm256_srli_epi16(b, 8)));
    }
    return i;
}

qsizetype SwapPairsSse2(const char* in, char* out, qsizetype count)
{
    qsizetype i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16),
                         _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8)));
    }
    return i;
}
#endif

// Every pair of adjacent bytes exchanged; an odd last byte goes unchanged.
// in may be out (a block exchanged where it lies), but no other overlap:
// each vector is loaded before it is stored. count is even except for the
// last block. The exchange runs on every byte of an upload, so it goes at
// the speed of the cache: the compiler's own vectorising of a portable loop
// took about a fifth of a 32 MiB upload's time.
void SwapPairs(const char* in, char* out, qsizetype count)
{
    qsizetype i = 0;
#ifdef TESSEL_SWAP_VECTORS
    static const bool avx2 = __builtin_cpu_supports("avx2");
    i = avx2 ? SwapPairsAvx2(in, out, count) : SwapPairsSse2(in, out, count);
#endif
    for (; i + 1 < count; i += 2) {
        const char first = in[i];
        out[i] = in[i + 1];
        out[i + 1] = first;
    }
    if (count % 2)
        out[count - 1] = in[count - 1];
}

// Whether this process may run on more than two processors. On two, the
// filler thread competes with the sending one (and with whatever else the
// machine runs): measured there, it cost more than it saved.
bool SpareProcessors()
{
    static const bool spare = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 2;
    }();
    return spare;
}

// The blocks of a download, each in a slot with room for the framing
// around it: headRoom bytes before the block (the UEL and the command line
// ride on the first) and tailRoom after it (the closing UEL on the last).
// A download of more than one block is filled on a worker thread a few
// blocks ahead of the sending, so that reading the file (and checking its
// digest) overlaps the kernel's work on the blocks before; alone, the two
// took turns and the file's read was a fifth of the upload's time. (The
// send then copies bytes another core wrote, which costs a little more
// than the read it overlaps saves on a fully loaded machine.)
class DownloadBlocks {
public:
    using Fill = std::function<bool(qsizetype at, qsizetype count, char* out)>;

    DownloadBlocks(const Fill& fill, qsizetype size, qsizetype blockSize, qsizetype headRoom, qsizetype tailRoom)
        : mFill(fill), mSize(size), mBlockSize(blockSize), mHeadRoom(headRoom),
          mCount(size == 0 ? 1 : (size + blockSize - 1) / blockSize)
    {
        // Filled in turn with the sending, one slot serves: fresh memory
        // costs a page fault for every page first touched.
        const qsizetype slotSize = headRoom + std::min(size, blockSize) + tailRoom;
        mSlots[0].reset(new char[size_t(slotSize)]);
        if (mCount > 1 && SpareProcessors()) {
            for (int slot = 1; slot < kSlots; ++slot)
                mSlots[slot].reset(new char[size_t(slotSize)]);
            try {
                mWorker = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                // No thread to be had (a process at its limit): the blocks
                // are filled in turn with the sending, as they went before.
            }
        }
    }
    ~DownloadBlocks()
    {
        if (!mWorker.joinable())
            return;
        {
            const std::lock_guard lock(mMutex);
            mStop = true;
        }
        mRoom.notify_one();
        mWorker.join();
    }
    DownloadBlocks(const DownloadBlocks&) = delete;
    DownloadBlocks& operator=(const DownloadBlocks&) = delete;

    qsizetype Count() const { return mCount; }
    qsizetype At(qsizetype index) const { return index * mBlockSize; }
    qsizetype Length(qsizetype index) const { return std::min(mBlockSize, mSize - At(index)); }

    // The slot of block index (taken in order), its bytes from headRoom on;
    // null when they could not be had. An exception of the fill comes out
    // here, on the caller's thread.
    char* Take(qsizetype index)
    {
        if (!mWorker.joinable())
            return mFill(At(index), Length(index), mSlots[0].get() + mHeadRoom) ? mSlots[0].get() : nullptr;
        char* slot = mSlots[index % kSlots].get();
        std::unique_lock lock(mMutex);
        if (mFilled <= index && !mFailed) {
            mSenderWaits = true;
            mReady.wait(lock, [&] { return mFilled > index || mFailed; });
            mSenderWaits = false;
        }
        if (mFilled > index)
            return slot;
        if (mError)
            std::rethrow_exception(std::exchange(mError, nullptr));
        return nullptr;
    }
    // Block index has gone out: its slot may take another.
    void Release(qsizetype index)
    {
        if (!mWorker.joinable())
            return;
        bool wake = false;
        {
            const std::lock_guard lock(mMutex);
            mReleased = index + 1;
            wake = mFillerWaits && mFilled - mReleased <= kSlots / 2;
        }
        if (wake)
            mRoom.notify_one();
    }

private:
    // A megabyte ahead: enough that a filler the scheduler keeps waiting
    // does not hold the sending up; more only adds fresh pages to fault in.
    static constexpr int kSlots = 4;

    void Run()
    {
        for (qsizetype index = 0; index < mCount; ++index) {
            {
                // Full: the filler waits until half the slots are free, so
                // that it is woken once for several blocks, not for each.
                std::unique_lock lock(mMutex);
                if (index - mReleased >= kSlots) {
                    mFillerWaits = true;
                    mRoom.wait(lock, [&] { return mStop || index - mReleased <= kSlots / 2; });
                    mFillerWaits = false;
                }
                if (mStop)
                    return;
            }
            bool ok = false;
            std::exception_ptr error;
            try {
                ok = mFill(At(index), Length(index), mSlots[index % kSlots].get() + mHeadRoom);
            } catch (...) {
                error = std::current_exception();
            }
            bool wake = false;
            {
                const std::lock_guard lock(mMutex);
                if (ok)
                    mFilled = index + 1;
                else {
                    mFailed = true;
                    mError = error;
                }
                wake = mSenderWaits;
            }
            if (wake)
                mReady.notify_one();
            if (!ok)
                return;
        }
    }

    const Fill& mFill;
    const qsizetype mSize;
    const qsizetype mBlockSize;
    const qsizetype mHeadRoom;
    const qsizetype mCount;
    std::unique_ptr<char[]> mSlots[kSlots];
    std::mutex mMutex;
    std::condition_variable mReady; // for the sender: a block was filled
    std::condition_variable mRoom; // for the filler: slots were sent
    bool mSenderWaits = false;
    bool mFillerWaits = false;
    qsizetype mFilled = 0; // blocks ready, in order
    qsizetype mReleased = 0; // blocks sent
    bool mFailed = false;
    bool mStop = false;
    std::exception_ptr mError;
    std::thread mWorker;
};

} // namespace

PrinterFiles::PrinterFiles(PJLSession& session) : mSession(session) {}

PrinterStatus PrinterFiles::SendProfile(const QByteArray& name, const ProfileData& bytes)
{
    ProgressDialogStatus(QStringLiteral("ProgressUploadingProfile"));
    // Bytes in memory are exchanged where they lie; a file is read a block
    // at a time straight into the outgoing block and exchanged there, so a
    // large file never sits whole in fresh memory.
    const char* held = bytes.constData();
    const auto fill = [&](qsizetype at, qsizetype count, char* out) {
        if (held) {
            SwapPairs(held + at, out, count);
            return true;
        }
        if (!bytes.Read(at, count, out))
            return false;
        SwapPairs(out, out, count);
        return true;
    };
    if (ProtocolLogEnabled()) {
        // The first bytes as they go out, pairs exchanged.
        QByteArray head(std::min(bytes.size(), ProtocolLog::kHeadBytes), Qt::Uninitialized);
        if (fill(0, head.size(), head.data()))
            mLogHead = head;
    }
    return DownloadBlock(name, bytes.size(), fill);
}

PrinterStatus PrinterFiles::SendInfo(const QByteArray& name, const QString& text)
{
    ProgressDialogStatus(QStringLiteral("ProgressUploadingProfileInfo"));
    return PJLDownload(name, text);
}

UploadResult PrinterFiles::UploadProfile(const QByteArray& profileName, const ProfileData& profileBytes,
                                         const QByteArray& infoName, const QString& infoText)
{
    PrinterStatus status = SendProfile(profileName, profileBytes);
    if (status != kPrinterOK)
        return {UploadResult::kProfile, status};
    status = SendInfo(infoName, infoText);
    if (status == kPrinterOK)
        return {};
    // The failure may have been the link's, so the removal goes out on a
    // fresh one; both files of the number go, in case part of the info file
    // arrived.
    mSession.DropLink();
    ProgressDialogStatus(QStringLiteral("ProgressDeletingProfile"));
    const QByteArray pattern = ProfileDeletePatternForName(profileName);
    const PrinterStatus removal = pattern.isEmpty() ? PJLDeleteFile(profileName) : PJLDeleteFiles(pattern);
    if (removal != kPrinterOK)
        return {UploadResult::kRemoval, status, removal};
    return {UploadResult::kInfo, status};
}

PrinterStatus PrinterFiles::PJLDownload(const QByteArray& name, const QByteArray& bytes)
{
    if (ProtocolLogEnabled())
        mLogHead = bytes.left(ProtocolLog::kHeadBytes);
    return DownloadBlock(name, bytes.size(), [&](qsizetype at, qsizetype count, char* out) {
        std::memcpy(out, bytes.constData() + at, size_t(count));
        return true;
    });
}

PrinterStatus PrinterFiles::DownloadBlock(const QByteArray& name, qsizetype size, const BodyFill& fill)
{
    const QByteArray head = std::exchange(mLogHead, QByteArray());
    if (!IsSafePJLName(name) || size > std::numeric_limits<int32_t>::max()) {
        ProtocolLog::Failure(mSession.GetAddress(), "@PJL FSDOWNLOAD NAME=" + name, kPrinterBadArgument);
        return kPrinterBadArgument;
    }
    const QByteArray command = PJLDownloadCommand(uint32_t(size), name);
    ProtocolLog::Download(mSession.GetAddress(), command, size, head);

    PrinterStatus status = mSession.Open();
    if (status != kPrinterOK) {
        ProtocolLog::Failure(mSession.GetAddress(), command, status);
        return status;
    }
    const qsizetype uel = sizeof kPJLUniversalExit - 1;
    const qsizetype headRoom = uel + command.size();
    DownloadBlocks blocks(fill, size, kDownloadBlockSize, headRoom, uel);
    for (qsizetype index = 0; index < blocks.Count(); ++index) {
        // A send the kernel takes at once never waits, so a cancel is
        // looked for between blocks too.
        if (mSession.IsCancelled()) {
            status = kPrinterCancelled;
            break;
        }
        char* slot = blocks.Take(index);
        if (!slot) {
            // The printer waits for the rest of the announced body and would
            // take the next command as part of it: only a new link ends it.
            mSession.DropLink();
            status = kPrinterProfileUnreadable;
            break;
        }
        // The UEL and the command line ride on the first block of data, the
        // closing UEL on the last: a file that fits one block is one write.
        char* start = slot + headRoom;
        char* end = start + blocks.Length(index);
        if (index == 0) {
            start = slot;
            std::memcpy(start, kPJLUniversalExit, size_t(uel));
            std::memcpy(start + uel, command.constData(), size_t(command.size()));
        }
        if (index + 1 == blocks.Count()) {
            std::memcpy(end, kPJLUniversalExit, size_t(uel));
            end += uel;
        }
        status = PrinterStatusFromCount(mSession.Write(start, uint32_t(end - start)));
        blocks.Release(index);
        ProgressDialogAmount(blocks.At(index) + blocks.Length(index), size);
        if (status != kPrinterOK)
            break;
    }
    // The printer still waits for the rest of the body.
    if (status == kPrinterCancelled)
        mSession.DropLink();
    mSession.Close();
    if (status != kPrinterOK)
        ProtocolLog::Failure(mSession.GetAddress(), command, status);
    return status;
}

PrinterStatus PrinterFiles::PJLDownload(const QByteArray& name, const QString& text)
{
    // An empty text makes no file and sends nothing.
    if (text.isEmpty())
        return kPrinterOK;
    // UTF-16 big-endian, no byte-order mark. A QString holds UTF-16 code
    // units already, so nothing can fail to encode.
    QByteArray encoded(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        encoded[2 * i] = char(unit >> 8);
        encoded[2 * i + 1] = char(unit & 0xFF);
    }
    return PJLDownload(name, encoded);
}

PrinterStatus PrinterFiles::CreateProfileDirectories()
{
    if (mDirectoriesCreated)
        return kPrinterOK;
    const QByteArray directories[] = {ProfileParentDirectory(), ProfileDirectory(kZanTypeRGB),
                                      ProfileDirectory(kZanTypeCMYKSim), ProfileDirectory(kZanTypeCMYKLink),
                                      ProfileDirectory(kZanTypePrinter)};
    for (const QByteArray& directory : directories) {
        const PrinterStatus status = PJLCreateDirectory(directory);
        if (status != kPrinterOK)
            return status;
    }
    mDirectoriesCreated = true;
    return kPrinterOK;
}

PrinterStatus PrinterFiles::DeleteProfile(ZanType kind, int32_t profileID)
{
    ProgressDialogStatus(QStringLiteral("ProgressDeletingProfile"));
    const QByteArray pattern = ProfileDeletePattern(kind, profileID);
    if (pattern.isEmpty())
        return kPrinterBadKind;
    return PJLDeleteFiles(pattern);
}

PrinterStatus PrinterFiles::PJLGetDirectoryListing(const QByteArray& directory, QByteArray& reply)
{
    if (!IsSafePJLName(directory))
        return kPrinterBadArgument;
    return mSession.DoPJLCommand(PJLDirectoryListCommand(directory), &reply, PJLAnswer::kText, PJLEcho::kSkipLine);
}

PrinterStatus PrinterFiles::PJLCreateDirectory(const QByteArray& directory)
{
    if (!IsSafePJLName(directory))
        return kPrinterBadArgument;
    return mSession.DoPJLCommand(PJLMakeDirectoryCommand(directory), nullptr, PJLAnswer::kText, PJLEcho::kSkipLine);
}

PrinterStatus PrinterFiles::PJLDeleteFile(const QByteArray& name)
{
    if (!IsSafePJLName(name))
        return kPrinterBadArgument;
    return mSession.DoPJLCommand(PJLDeleteCommand(name), nullptr, PJLAnswer::kText, PJLEcho::kSkipLine);
}

PrinterStatus PrinterFiles::PJLDeleteFiles(const QByteArray& pattern)
{
    if (!IsSafePJLName(pattern))
        return kPrinterBadArgument;
    return mSession.DoPJLCommand(PJLWildDeleteCommand(pattern), nullptr, PJLAnswer::kText, PJLEcho::kSkipLine);
}
