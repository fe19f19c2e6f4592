// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadBuffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

// A bulk IN endpoint that hands out scripted packets, one per transfer.
struct ScriptedEndpoint {
    // What one transfer does. Status and bytes are independent, so a time-out or a failure can
    // still bring data.
    struct Step {
        int status;
        std::string bytes;
    };
    std::deque<Step> steps;
    // The room offered in each transfer, noted even when the script has run out, so its size is
    // the number of transfers made.
    std::vector<size_t> capacities;

    // The callable refers back to this object, which must outlive it. The script's position is
    // kept here and not in the callable, so a new one for each Read goes on where the last one
    // stopped.
    ReadBuffer::Transfer Transfer()
    {
        return [this](uint8_t* into, size_t capacity, size_t* transferred) {
            capacities.push_back(capacity);
            // A finished script times out for good, which lets a loop of reads come to an end.
            if (steps.empty()) {
                *transferred = 0;
                return ReadBuffer::kTimedOut;
            }
            // A copy, because pop_front destroys the element.
            const Step step = steps.front();
            steps.pop_front();
            // The step is already gone from the script, so bytes beyond the capacity would be
            // dropped and not handed out next time.
            const size_t count = std::min(capacity, step.bytes.size());
            step.bytes.copy(reinterpret_cast<char*>(into), count);
            *transferred = count;
            return step.status;
        };
    }
};

TEST(ReadBufferTest, TransfersAskForWholePackets)
{
    // The target is 16384 bytes, rounded down to whole packets but never below one: 16 packets of
    // 1000 make 16000, while a 20000-byte packet gets 20000. Size 0 must not be divided by and
    // gives the plain target.
    const struct {
        const char* name;
        size_t packet;
        size_t capacity;
    } kCases[] = {
        {"full-speed", 64, 16384},
        {"high-speed", 512, 16384},
        {"packet size that does not divide the target", 1000, 16000},
        {"packet larger than the target", 20000, 20000},
        {"no packet size known", 0, 16384},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadBuffer(c.packet).Capacity(), c.capacity);
    }
}

TEST(ReadBufferTest, OneByteReadsGetAWholePacketInOrder)
{
    // The printer link reads answers one byte at a time; a 64-byte packet
    // must come out whole, over many reads, from a single transfer.
    std::string packet;
    for (int i = 0; i < 64; ++i)
        packet += static_cast<char>('A' + i % 26);
    ScriptedEndpoint endpoint;
    endpoint.steps = {{0, packet}};
    ReadBuffer buffer(64);

    std::string received;
    char byte = 0;
    // Reads 1 to 64 return 1. The 65th finds the buffer empty, makes a second transfer, which
    // times out with nothing, and returns 0.
    while (buffer.Read(&byte, 1, endpoint.Transfer()) == 1)
        received += byte;
    EXPECT_EQ(received, packet);
    // One transfer for the packet, one that found nothing more.
    ASSERT_EQ(endpoint.capacities.size(), 2u);
    EXPECT_EQ(endpoint.capacities[0] % 64, 0u);
}

TEST(ReadBufferTest, Statuses)
{
    const struct {
        const char* name;
        ScriptedEndpoint::Step step;
        // The result of the first Read: the byte count if anything arrived, otherwise 0 for a
        // time-out or the negative status itself.
        int32_t first;
        std::string bytes;
    } kCases[] = {
        {"nothing came in time", {ReadBuffer::kTimedOut, ""}, 0, ""},
        {"bytes that came before the time-out are delivered", {ReadBuffer::kTimedOut, "ab"}, 2, "ab"},
        {"a failure with nothing received", {-9, ""}, -9, ""},
        {"bytes received before a failure are not lost", {-1, "xyz"}, 3, "xyz"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptedEndpoint endpoint;
        endpoint.steps = {c.step};
        ReadBuffer buffer(64);
        char out[16] = {};
        EXPECT_EQ(buffer.Read(out, sizeof out, endpoint.Transfer()), c.first);
        // Guards the cast: -9 as a size_t would be a huge length.
        EXPECT_EQ(std::string(out, c.first > 0 ? static_cast<size_t>(c.first) : 0), c.bytes);
    }
}

// A null destination is allowed with a maximum of 0. The step waiting in the script shows that
// data was there and was not fetched.
TEST(ReadBufferTest, ZeroMaximumTransfersNothing)
{
    ScriptedEndpoint endpoint;
    endpoint.steps = {{0, "ab"}};
    ReadBuffer buffer(64);
    EXPECT_EQ(buffer.Read(nullptr, 0, endpoint.Transfer()), 0);
    EXPECT_TRUE(endpoint.capacities.empty());
}

} // namespace
