// SPDX-License-Identifier: GPL-3.0-or-later
// Every example of docs/json.md run against simulators on loopback: the
// document tesselctl prints must be the one the page shows, member for
// member, once the page's placeholders (PRINTER, PRINTER2, PORT) stand for
// this run's addresses. The examples run in the order of the page, each on
// the printers as the one before left them.

#include "IntegrationSupport.h"

#include "base/Bundle.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Example {
    QString commandLine;
    QByteArray json;
};

// The "$ tesselctl ..." line of each shell block, with the JSON block after it.
std::vector<Example> Examples(const QString& page)
{
    std::vector<Example> examples;
    const QRegularExpression block(QStringLiteral("```sh\\n\\$ (tesselctl [^\\n]*)\\n```\\n+```json\\n(.*?)```"),
                                   QRegularExpression::DotMatchesEverythingOption);
    for (auto it = block.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        examples.push_back({match.captured(1), match.captured(2).toUtf8()});
    }
    return examples;
}

// Words as a shell splits them, for the quoting the page uses.
QStringList Words(const QString& line)
{
    QStringList words;
    const QRegularExpression word(QStringLiteral(R"re("([^"]*)"|(\S+))re"));
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        words.append(match.captured(1).isNull() ? match.captured(2) : match.captured(1));
    }
    return words;
}

TEST(JsonDocsTest, EveryExampleIsWhatTesselctlPrints)
{
    QFile file(QStringLiteral(TESSEL_SOURCE_DIR "/docs/json.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    const std::vector<Example> examples = Examples(page);
    ASSERT_GE(examples.size(), 10u);

    SimulatorProcess first(SimulatorProcess::kAutoAddress, {"--free-bytes", "1000000"});
    SimulatorProcess second;
    ASSERT_EQ(first.Start(), QString());
    ASSERT_EQ(second.Start(), QString());
    // Discovery asks where nothing answers: a port of our own, held and silent.
    const int silent = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in bound {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const int silentPort = ntohs(bound.sin_port);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {silent};
    ProfileFiles files;
    const QString folder = QFileInfo(files.Rgb(QStringLiteral("office.icc"), "Office")).absolutePath();
    files.CmykOutput(QStringLiteral("press.icc"), "Press");
    QTemporaryDir state;

    QStringList commands;
    for (const Example& example : examples) {
        commands.append(Words(example.commandLine).value(1));
        SCOPED_TRACE(example.commandLine.toStdString());
        auto placed = [&](QString text) {
            return text.replace(QStringLiteral("PRINTER2"), second.Address())
                .replace(QStringLiteral("PRINTER"), first.Address())
                .replace(QStringLiteral("PORT"), QString::number(silentPort));
        };
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), state.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.start(ExecutableDir() + QStringLiteral("/tesselctl"), Words(placed(example.commandLine)).mid(1));
        ASSERT_TRUE(process.waitForFinished(30000));
        const QByteArray out = process.readAllStandardOutput();
        const QJsonDocument real = QJsonDocument::fromJson(out);
        const QJsonDocument shown = QJsonDocument::fromJson(placed(QString::fromUtf8(example.json)).toUtf8());
        ASSERT_TRUE(shown.isObject()) << "the page's example is not a JSON object";
        EXPECT_EQ(real, shown) << "tesselctl printed:\n" << out.constData();
        EXPECT_EQ(real.object().value("exit"), process.exitCode());
    }
    for (const char* command :
         {"add", "backup", "clone", "comment", "delete", "discover", "info", "inspect", "list", "restore", "sync"})
        EXPECT_TRUE(commands.contains(QLatin1String(command))) << "no example of " << command;
}

} // namespace
