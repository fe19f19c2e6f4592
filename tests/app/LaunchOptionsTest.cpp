// SPDX-License-Identifier: GPL-3.0-or-later
// tessel's command line: what each line asks for, and that Qt's own
// options reach QApplication untouched.

#include "app/LaunchOptions.h"

#include <QDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds whole command lines to ParseLaunchOptions and checks the action, flags, files, error text
// and Qt arguments that come back. Parse puts the program name in front of the words and builds
// argc and argv from them. The strings and the pointer array are static, so pointers into them
// outlast the call, but the next call replaces both: read one result's arguments before parsing
// again.
LaunchOptions Parse(std::vector<std::string> words)
{
    static std::vector<std::string> kept;
    kept = std::move(words);
    kept.insert(kept.begin(), "tessel");
    static std::vector<char*> argv;
    argv.clear();
    // The pointers are taken only after the last insertion, since a growing vector may move its
    // strings.
    for (std::string& word : kept)
        argv.push_back(word.data());
    return ParseLaunchOptions(int(argv.size()), argv.data());
}

TEST(LaunchOptionsTest, EachLineAsksForOneThing)
{
    const struct {
        const char* name;
        std::vector<std::string> words;
        LaunchOptions::Action action;
        bool quit;
        bool open;
        qsizetype files;
        const char* error;
    } kCases[] = {
        {"nothing", {}, LaunchOptions::kRun, false, false, 0, ""},
        {"help", {"--help"}, LaunchOptions::kHelp, false, false, 0, ""},
        {"help wins over a bad option", {"--bogus", "-h"}, LaunchOptions::kHelp, false, false, 0, ""},
        {"version", {"--version"}, LaunchOptions::kVersion, false, false, 0, ""},
        {"quit", {"--quit"}, LaunchOptions::kRun, true, false, 0, ""},
        {"files", {"a.icc", "b.icc"}, LaunchOptions::kRun, false, true, 2, ""},
        {"open with no file", {"--open"}, LaunchOptions::kRun, false, true, 0, ""},
        {"a file that looks like an option", {"--", "--quit"}, LaunchOptions::kRun, false, true, 1, ""},
        {"unknown option", {"--bogus"}, LaunchOptions::kError, false, false, 0, "unknown option --bogus"},
        {"quit with a file", {"--quit", "a.icc"}, LaunchOptions::kError, true, true, 1, "--quit takes no file"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const LaunchOptions launch = Parse(c.words);
        EXPECT_EQ(launch.action, c.action);
        // For help and version only the action counts. An error row is compared in full: "--quit
        // a.icc" still reports the quit, the open and its one file beside the message.
        if (launch.action != LaunchOptions::kRun && launch.action != LaunchOptions::kError)
            continue;
        EXPECT_EQ(launch.quit, c.quit);
        EXPECT_EQ(launch.openDocuments, c.open);
        EXPECT_EQ(launch.files.size(), c.files);
        EXPECT_EQ(launch.error.toStdString(), c.error);
    }
    EXPECT_EQ(Parse({"a.icc"}).files.value(0), QDir::current().absoluteFilePath("a.icc")) << "made whole";
}

TEST(LaunchOptionsTest, QtOptionsPassThrough)
{
    const LaunchOptions launch = Parse({"-platform", "offscreen", "a.icc", "-reverse", "--style", "fusion"});
    EXPECT_EQ(launch.action, LaunchOptions::kRun);
    ASSERT_EQ(launch.files.size(), 1);
    std::vector<std::string> qt;
    for (char* argument : launch.qtArguments) {
        // The list ends in a null pointer, as argv does. No string can be made from it, so it is
        // skipped here and checked on its own below.
        if (argument)
            qt.emplace_back(argument);
    }
    EXPECT_EQ(qt, (std::vector<std::string> {"tessel", "-platform", "offscreen", "-reverse", "--style", "fusion"}));
    EXPECT_EQ(launch.qtArguments.back(), nullptr);
}

} // namespace
