// SPDX-License-Identifier: GPL-3.0-or-later
// Any datagram as an SNMP answer: every binding index with small and large
// out-buffers, and the diagnostic formatter on the same bytes.

#include "printer/snmp/SNMP.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    // Exact-size copies, so that any read past the message is caught.
    std::vector<uint8_t> message(data, data + size);
    const int32_t length = static_cast<int32_t>(size);

    for (int32_t capacity : {1, 4, 16, 1024}) {
        std::unique_ptr<char[]> name(new char[capacity]);
        std::unique_ptr<uint8_t[]> value(new uint8_t[capacity]);
        for (int32_t index = 0; index <= 8; ++index) {
            int32_t requestID = 0;
            SNMPRefusal refusal = SNMPRefusal::kNone;
            const int32_t tag = SNMPResponseParse(message.data(), length, index, &requestID, name.get(), capacity,
                                                  value.get(), capacity, &refusal);
            // Every refusal says why, and only a refusal does.
            if ((tag == -1) != (refusal != SNMPRefusal::kNone))
                __builtin_trap();
        }
    }
    SNMPResponseParse(message.data(), length, 0, nullptr, nullptr, 0, nullptr, 0);

    // The formatter's worst case for this input: every byte becomes a few
    // characters of text plus one indented line per item.
    for (int32_t capacity : {0, 1, 64, length * 8 + 4096}) {
        std::unique_ptr<char[]> text(new char[capacity > 0 ? capacity : 1]);
        const int32_t written = SNMPPrintPacket(text.get(), capacity, message.data(), length);
        if (capacity > 0 && (written < 0 || written >= capacity))
            __builtin_trap();
    }
    return 0;
}
