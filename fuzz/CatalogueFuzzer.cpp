// SPDX-License-Identifier: GPL-3.0-or-later
// Any catalogue answer: decoding the UTF-16, parsing it into a profile list,
// and the number check's decision, also through a whole exchange.

#include "FuzzTransport.h"
#include "printer/ops/ProfileCatalogue.h"
#include "printer/pjl/PJLCommands.h"
#include "profile/ProfileList.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// The input as the body of a binary answer to the number check, in one
// piece per read.
QByteArray WireAnswer(const QByteArray& body)
{
    QByteArray wire = PJLProfileIDCheckCommand(kZanTypeRGB, 5);
    const uint32_t length = static_cast<uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        wire.append(static_cast<char>((length >> shift) & 0xFF));
    wire.append(body);
    wire.append('\f');

    // Pieces of at most 255 bytes, each behind its length byte.
    QByteArray pieces;
    for (qsizetype at = 0; at < wire.size(); at += 255) {
        const QByteArray piece = wire.mid(at, 255);
        pieces.append(static_cast<char>(piece.size()));
        pieces.append(piece);
    }
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 18)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    auto refusal = CatalogueRefusal(0xFF);
    const std::optional<QString> text = DecodeCatalogueText(bytes, &refusal);
    // Refused exactly when the bytes are no UTF-16, and then with that reason.
    if (text.has_value() == (size % 2 == 1) || (!text && refusal != CatalogueRefusal::kOddByteCount))
        __builtin_trap();
    if (text) {
        ProfileList list;
        std::vector<CatalogueSkip> skipped;
        ParseProfileCatalogue(*text, list, &skipped);
        for (const CatalogueSkip& skip : skipped) {
            if (skip.line < 1 || skip.refusal == CatalogueRefusal::kOddByteCount)
                __builtin_trap();
        }
        for (ZanType kind : {kZanTypeRGB, kZanTypePrinter, kZanTypeCMYKSim, kZanTypeCMYKLink})
            (void)list.GetProfileIDList(kind);
        for (int i = 0; i < list.GetCount(); ++i) {
            ColorProfile* profile = list.GetProfile(i);
            (void)profile->GetZanTypeAsString();
            (void)profile->GetProfileIDAsString();
            (void)profile->GetName();
        }
        (void)CatalogueReportsError(*text);
    }

    FuzzClock clock;
    const QByteArray pieces = WireAnswer(bytes);
    PrinterConnection wire =
        FuzzConnection(clock, reinterpret_cast<const uint8_t*>(pieces.constData()), static_cast<size_t>(pieces.size()));
    (void)wire.IsProfileIDUsed(kZanTypeRGB, 5);
    return 0;
}
