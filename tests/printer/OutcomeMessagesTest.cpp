// SPDX-License-Identifier: GPL-3.0-or-later
// The one table that turns what a printer flow came to into what a user reads.

#include "printer/workflow/OutcomeMessages.h"
#include "support/TestBundle.h"

#include "base/Bundle.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(OutcomeMessagesTest, EveryOutcomeHasAStableCodeAndShippedTexts)
{
    const QRegularExpression codeShape(QStringLiteral("^[a-z]+(-[a-z]+)*$"));
    QSet<QString> codes;
    for (const OutcomeMessage& message : OutcomeMessages()) {
        SCOPED_TRACE(ToString(message.what));
        const QString code = QString::fromLatin1(message.code);
        EXPECT_TRUE(codeShape.match(code).hasMatch()) << message.code;
        EXPECT_FALSE(codes.contains(code)) << "one code per outcome";
        codes.insert(code);
        EXPECT_EQ(&MessageFor(message.what), &message);
        if (message.what == WorkflowOutcome::kDone) {
            EXPECT_EQ(message.titleKey, nullptr);
            continue;
        }
        for (const char* key : {message.titleKey, message.descriptionKey}) {
            ASSERT_NE(key, nullptr);
            // A key missing from the table would reach the user as itself.
            for (const char* language : {"en", "ja"})
                EXPECT_NE(ShippedBundle(QString::fromLatin1(language)).CopyLocalizedString(QString::fromLatin1(key)),
                          QString::fromLatin1(key))
                    << language << " " << key;
        }
    }
}

TEST(OutcomeMessagesTest, AnUnavailablePrinterSaysWhyWhenTheCauseTells)
{
    const struct {
        WorkflowResult result;
        bool canNamePrinter;
        const char* titleKey;
        bool namesPrinter;
    } cases[] = {
        {{WorkflowOutcome::kPrinterUnavailable, kPrinterTimedOut}, true, "PrinterUnavailable", false},
        {{WorkflowOutcome::kPrinterUnavailable, kPrinterLookupFailed}, true, "PrinterLookupFailed", true},
        {{WorkflowOutcome::kPrinterUnavailable, kPrinterConnectionRefused}, true, "PrinterRefused", true},
        // Those titles name the printer: a front end that cannot gets the plain one.
        {{WorkflowOutcome::kPrinterUnavailable, kPrinterConnectionRefused}, false, "PrinterUnavailable", false},
        // Only an unavailable printer: a refused upload stays one.
        {{WorkflowOutcome::kUploadFailed, kPrinterConnectionRefused}, true, "UploadFailedError", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.result).toStdString());
        const OutcomeMessage message = MessageFor(c.result, c.canNamePrinter);
        EXPECT_STREQ(message.titleKey, c.titleKey);
        EXPECT_EQ(message.titleNamesPrinter, c.namesPrinter);
        EXPECT_STREQ(message.code, MessageFor(c.result.what).code) << "the code is the outcome's";
    }
}

} // namespace
