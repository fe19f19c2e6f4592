// SPDX-License-Identifier: GPL-3.0-or-later
// tessel-window-shots: the main window and the edit dialog on a simulated
// printer, for looking at them (and for screenshots under Xvfb).
//
//   tessel-window-shots --address 127.0.0.9 [--populate] [--main FILE.png] [--edit FILE.png]
//
// --populate stores a dozen profiles of all four kinds first; --main saves
// the main window, --edit opens the edit dialog for a new profile and saves
// it. The window stays up for a second before each picture, so that an
// outside screenshot tool can take the whole screen too.

#include "IccBuilder.h"

#include "base/Bundle.h"
#include "printer/PrinterConnection.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "toolkit/Translations.h"
#include "windows/EditProfileWindow.h"
#include "windows/TesselWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// One profile to store. The two signatures are four characters, padded with a space as in "RGB ",
// because exactly four are copied. The comment serves twice, as the profile's own description and
// as the comment stored with it.
struct Sample {
    const char* file;
    const char* deviceClass;
    const char* colorSpace;
    ZanType kind;
    uint32_t id;
    const char* comment;
};

// Numbers are counted within a kind: 1 occurs under all four kinds without a clash. A kind and
// number used twice here would not fail, since Populate agrees to every replacement; the list
// would just end up one profile shorter.
const Sample kSamples[] = {
    {"sRGB IEC61966-2.1.icc", "mntr", "RGB ", kZanTypeRGB, 1, "Office monitors"},
    {"AdobeRGB1998.icc", "mntr", "RGB ", kZanTypeRGB, 2, "Photo studio"},
    {"Scanner 2024.icc", "scnr", "RGB ", kZanTypeRGB, 10, "Flatbed scanner, calibrated in March"},
    {"Gloss paper.icc", "prtr", "CMYK", kZanTypePrinter, 1, "Gloss 200 g/m²"},
    {"Matte paper.icc", "prtr", "CMYK", kZanTypePrinter, 2, "Matte 120 g/m²"},
    {"光沢紙.icc", "prtr", "CMYK", kZanTypePrinter, 9, "光沢紙 (Japanese paper)"},
    {"FOGRA39.icc", "prtr", "CMYK", kZanTypeCMYKSim, 1, "ISO Coated v2"},
    {"SWOP.icc", "prtr", "CMYK", kZanTypeCMYKSim, 3, "US Web Coated"},
    {"JapanColor2011.icc", "prtr", "CMYK", kZanTypeCMYKSim, 12, "Japan Color 2011 Coated"},
    {"Press to proof.icc", "link", "CMYK", kZanTypeCMYKLink, 1, "Press to proof printer"},
    {"Newsprint link.icc", "link", "CMYK", kZanTypeCMYKLink, 4, "Newsprint"},
    {"Legacy proof.icc", "link", "CMYK", kZanTypeCMYKLink, 20, ""},
};

// Returns the buffer as an array reference, so its length stays in the type. For char[5] the loop
// copies indexes 0 to 3 and index 4 gets the terminator. The text must have at least N - 1
// characters, as its end is not looked for.
template <size_t N>
const char (&Signature(const char* text, char (&buffer)[N]))[N]
{
    for (size_t i = 0; i + 1 < N; ++i)
        buffer[i] = text[i];
    buffer[N - 1] = 0;
    return buffer;
}

QString WriteProfile(const QTemporaryDir& dir, const QString& name, const char* deviceClass, const char* colorSpace,
                     const QByteArray& description)
{
    // The buffers live here because Signature returns references into them, and they must last
    // until Build has run.
    char cls[5], space[5];
    return WriteFile(dir, name,
                     IccBuilder()
                         .DeviceClass(Signature(deviceClass, cls))
                         .ColorSpace(Signature(colorSpace, space))
                         .Tag("desc", DescElement(description))
                         .Tag("cprt", TextElement("Copyright 2024 Example Press Ltd."))
                         .Build());
}

// Stops at the first profile that is not stored and leaves the earlier ones on the printer.
bool Populate(PrinterConnection& connection, const QTemporaryDir& dir)
{
    ProfileWorkflow workflow(connection);
    for (const Sample& sample : kSamples) {
        ColorProfile profile(WriteProfile(dir, QString::fromUtf8(sample.file), sample.deviceClass, sample.colorSpace,
                                          QByteArray(sample.comment)));
        profile.SetZanType(sample.kind);
        profile.SetProfileID(sample.id);
        profile.SetComments(QString::fromUtf8(sample.comment));
        // Agreeing to every replacement lets the program run again on a printer that already holds
        // these profiles.
        const WorkflowResult outcome =
            workflow.Add(profile, profile.GetProfileBytes(), [](ZanType, uint32_t) { return true; });
        if (!outcome.done()) {
            std::fprintf(stderr, "populate: %s: %s\n", sample.file, qPrintable(ToString(outcome)));
            return false;
        }
    }
    return true;
}

// Waits in an event loop of its own, so windows go on painting meanwhile; a plain sleep would
// leave them unpainted.
void Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The picture is rendered from the widget, not taken from the screen, and its format follows the
// path's suffix.
bool Save(QWidget* widget, const QString& path)
{
    Pause(1000);
    const bool saved = widget->grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"address", "The printer's address.", "HOST"},
                       {"populate", "Store a dozen profiles first."},
                       {"main", "Save the main window.", "FILE"},
                       {"edit", "Save the edit dialog.", "FILE"}});
    parser.process(application);
    // Saved widths and positions of a real user must not shape the pictures,
    // nor must the pictures change them.
    QTemporaryDir settings;
    // The path applies only to settings objects made after this call, so it has to come before the
    // window is built.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    InstallTranslations();

    auto connection = PrinterConnection::CreatePrinterConnection(kConnectionTCP, {parser.value("address").toUtf8()});
    if (!connection) {
        std::fprintf(stderr, "no printer at %s\n", qPrintable(parser.value("address")));
        return 2;
    }
    QTemporaryDir dir;
    if (parser.isSet("populate") && !Populate(*connection, dir))
        return 1;

    TesselWindow window(Bundle::Main(), QStringLiteral("Main"), QStringLiteral("Main"));
    window.SetConnection(connection.get());
    window.Refresh();
    window.Show();
    bool ok = true;
    if (parser.isSet("main"))
        ok = Save(window.GetWindowRef(), parser.value("main")) && ok;
    if (parser.isSet("edit")) {
        const QString file = WriteProfile(dir, QStringLiteral("Coated FOGRA51 press.icc"), "prtr", "CMYK",
                                          "Coated FOGRA51 (PSO Coated v3), 300% total ink");
        // The timer fires only inside an event loop and main runs none after this block, so it is
        // queued before DoAddProfile and finds the dialog while that call is running.
        QTimer::singleShot(0, [&] {
            EditProfileWindow* dialog = window.GetEditDialog();
            if (!dialog)
                return;
            // Save stands before "&& ok" so that a failed main picture does not skip this one, yet
            // still decides the exit code.
            ok = Save(dialog->GetWindowRef(), parser.value("edit")) && ok;
            dialog->Cancel();
        });
        window.DoAddProfile(file, true);
    }
    // The window was given a plain pointer, so it lets go of the connection before either is
    // destroyed.
    window.SetConnection(nullptr);
    return ok ? 0 : 1;
}
