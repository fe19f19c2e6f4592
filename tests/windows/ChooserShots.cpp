// SPDX-License-Identifier: GPL-3.0-or-later
// tessel-chooser-shots: shows the printer chooser or the profile file chooser
// with real peers (an snmpd agent and a simulator on 127.0.0.165, the fake
// USB plug-in of the chooser's program tree) and saves a picture of it, for
// people to look at in English and Japanese.
//
//   tessel-chooser-shots network|usb|network-empty|usb-empty OUT.png
//   tessel-chooser-shots files FOLDER FILE OUT.png

#include "SimulatorProcess.h"
#include "base/Bundle.h"
#include "lab/DiscoveryLab.h"
#include "printer/snmp/DiscoverySettings.h"
#include "toolkit/Translations.h"
#include "usb/testing/FakeUSBCommControl.h"
#include "windows/ChooserWindow.h"
#include "windows/ProfileNavigation.h"
#include "windows/ProfilePreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLibrary>
#include <QListView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Puts one real dialog into a chosen state and saves a picture of it. main picks the mode by the
// number of arguments and hands over to Chooser or Files, and both end in Save, which runs the
// event loop a little before it grabs the window. The peers and the discovery settings must be in
// place before the chooser is built, since its search begins with it. The exit code is 0 for a
// saved picture, 1 for a failure and 2 for wrong usage.
constexpr char kHost[] = "127.0.0.165";

// Runs the event loop for at least this long; a plain sleep would hold up the timers, sockets and
// painting that the dialogs depend on.
void Settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget* window, const QString& path)
{
    Settle(300);
    return window->window()->grab().save(path);
}

int Chooser(bool usb, bool empty, const QString& out)
{
    QLibrary plugin(Bundle::Main().PlugInPath(QStringLiteral("USBComm.so")));
    auto setScan = reinterpret_cast<FakeUSBCommSetScanResultProc>(plugin.resolve("FakeUSBCommSetScanResult"));
    auto setDevice = reinterpret_cast<FakeUSBCommSetDeviceProc>(plugin.resolve("FakeUSBCommSetDevice"));
    // Only the fake plug-in exports these two functions, so a null here means that the tree holds
    // another library, or none that loads.
    if (!setScan || !setDevice) {
        std::fprintf(stderr, "tessel-chooser-shots: the program tree's plug-in is not the fake one\n");
        return 1;
    }
    // The scan count decides what the USB tab lists: with 0 the two devices below are set but not
    // found.
    setScan(empty ? 0 : 2);
    setDevice(0, "usb://04b8/0202?serial=A1", "Zan Color 9000 PS (USB)");
    setDevice(1, "usb://04b8/0203?serial=B2", "Zan Color 7000 オフィス");

    const uint16_t port = lab::FreeUdpPort(kHost);
    std::string error;
    lab::AgentConfig config;
    config.vendorName = "Zan Color 9000 PS";
    auto agent = lab::SnmpAgent::Start(config, "udp:" + std::string(kHost) + ":" + std::to_string(port), {}, &error);
    if (!agent) {
        std::fprintf(stderr, "tessel-chooser-shots: %s\n", error.c_str());
        return 1;
    }
    DiscoveryOverrides overrides;
    // With no printer: aimed where nothing answers.
    overrides.address = QString::fromLatin1(empty ? "127.0.0.166" : kHost);
    overrides.port = QString::number(port);
    SetDiscoveryOverrides(overrides);

    ChooserWindow chooser(Bundle::Main(), QStringLiteral("Chooser"), QStringLiteral("Picker"), nullptr);
    chooser.Show();
    if (usb)
        chooser.GetTabs().As<QTabWidget>()->setCurrentIndex(1);
    return Save(chooser.GetWindowRef(), out) ? 0 : 1;
}

int Files(const QString& folder, const QString& file, const QString& out)
{
    ProfileNavigation navigation(nullptr);
    // A printer that takes versions 2.0.0 to 4.4.0.
    navigation.SetSupportProfileVersion(0x02000000, 0x04400000);
    QFileDialog* dialog = navigation.CreateDialog();
    dialog->setDirectory(folder);
    dialog->show();
    // listView is the object name inside Qt's own file dialog; a native dialog has no such child.
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QElapsedTimer timer;
    timer.start();
    QModelIndex target;
    // The folder is read in the background, so its rows turn up some time after show; look again
    // every 50 ms for up to 5 seconds.
    while (!target.isValid() && timer.elapsed() < 5000) {
        Settle(50);
        QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (index.data().toString() == file)
                target = index;
        }
    }
    if (!target.isValid()) {
        std::fprintf(stderr, "tessel-chooser-shots: %s is not listed\n", qPrintable(file));
        return 1;
    }
    list->selectionModel()->select(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->setCurrentIndex(target);
    return Save(dialog, out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallTranslations();
    // Read after QApplication has taken out the options it knows, such as -platform, so that the
    // counts below see only this program's own.
    const QStringList args = application.arguments();
    const QStringList modes = {QStringLiteral("network"), QStringLiteral("usb"), QStringLiteral("network-empty"),
                               QStringLiteral("usb-empty")};
    if (args.size() == 3 && modes.contains(args[1])) {
        SimulatorProcess printer(QString::fromLatin1(kHost));
        // A simulator that does not start is only reported: the list is filled by the SNMP agent,
        // so the picture is still taken.
        const QString error = printer.Start();
        if (!error.isEmpty())
            std::fprintf(stderr, "tessel-chooser-shots: %s\n", qPrintable(error));
        // usb-empty gives true and true, network gives false and false.
        return Chooser(args[1].startsWith(QLatin1String("usb")), args[1].endsWith(QLatin1String("-empty")), args[2]);
    }
    if (args.size() == 5 && args[1] == QLatin1String("files"))
        return Files(args[2], args[3], args[4]);
    std::fprintf(stderr,
                 "usage: tessel-chooser-shots network|usb|network-empty|usb-empty OUT.png\n"
                 "       tessel-chooser-shots files FOLDER FILE OUT.png\n");
    return 2;
}
