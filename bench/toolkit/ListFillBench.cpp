// SPDX-License-Identifier: GPL-3.0-or-later
// Filling the main window's profile list with a full printer's catalogue
// (1,004 records: every number of all four kinds): a ProfileBrowser over a
// ProfileBrowserStorage, against a plain Qt list given the same texts in
// the plainest fast way: a QStandardItemModel filled first, then sorted
// once, in a QTreeView of the same size with the same starting column
// widths. Both windows are shown, and the time runs until the filled list
// has been drawn as the user sees it, its scroll bar laid out too (checked:
// a list that was not has not been drawn). Bar: at most 1.5x the plain list.
// Column widths are kept in a settings folder of the run's own, so that
// widths another program saved change neither side.
//
// For scale: the printer chooser's text list of 4,000 discovered printers
// against the same plain list of one column.

#include "BenchReport.h"

#include "base/Bundle.h"

#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"
#include "toolkit/CarbonTextBrowser.h"
#include "toolkit/CarbonTextBrowserStorage.h"
#include "toolkit/CarbonWindow.h"
#include "windows/ProfileBrowser.h"
#include "windows/ProfileBrowserStorage.h"

#include <QApplication>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QStandardItemModel>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kRows = 4000;
constexpr int kRounds = 9;

// Printer names as discovery makes them, in no order, in mixed case.
QStringList PrinterNames(int count)
{
    const QStringList models = {QStringLiteral("Zan Color 7100"), QStringLiteral("ZAN Printer 540"),
                                QStringLiteral("zan color 3300"), QStringLiteral("Zan Proof 9000 PS"),
                                QStringLiteral("Zan Office 220")};
    QRandomGenerator random(4000);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString& model = models[random.bounded(int(models.size()))];
        names.append(QStringLiteral("%1 (10.%2.%3.%4)")
                         .arg(model)
                         .arg(random.bounded(256))
                         .arg(random.bounded(256))
                         .arg(random.bounded(1, 255)));
    }
    return names;
}

class NameStorage final : public CarbonTextBrowserStorage {
public:
    explicit NameStorage(const QStringList& names) : mNames(names) {}
    void SynchronizeOwner() override
    {
        for (const QString& name : mNames)
            AddText(name);
    }

private:
    const QStringList& mNames;
};

QWidget* ListWindow(QTreeView*& view, int width = 480)
{
    auto* window = new QWidget;
    window->resize(width, 600);
    auto* layout = new QVBoxLayout(window);
    view = new QTreeView(window);
    layout->addWidget(view);
    return window;
}

// Draws what is pending, so that the time includes the list on screen. A
// filled view lays itself out in steps that post further events (the
// scroll bar's appearance is queued), hence two passes.
void Settle(QWidget* window)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    window->repaint();
}

// A list of more rows than fit is drawn whole only with its scroll bar.
bool LaidOut(const QTreeView* view) { return view->verticalScrollBar()->isVisible(); }

double FillOurs(const QStringList& names, int& shown)
{
    QTreeView* view = nullptr;
    QWidget* widget = ListWindow(view);
    view->setProperty("controlSignature", QStringLiteral("rend"));
    view->setProperty("controlNumber", 0);
    view->setProperty("columnProperties", QStringList {QStringLiteral("text")});
    view->setProperty("columnTitles", QStringList {QStringLiteral("Printer")});
    CarbonWindow window(widget);
    CarbonTextBrowser list(&window, FourCharCode("rend"), 0);
    list.FinishCreateSelf();
    list.SetStorage(new NameStorage(names), true);
    widget->show();
    Settle(widget);

    const double time = MedianMicroseconds(1, [&] {
        list.Refresh();
        Settle(widget);
    });
    shown = LaidOut(view) ? int(list.CountItems(kDataBrowserItemAnyState)) : 0;
    return time;
}

// How the list it stands for looks: its window's width, its columns'
// starting widths (the last stretches), rows in alternating colours.
struct PlainLook {
    int windowWidth = 480;
    std::vector<int> widths;
    bool alternating = false;
};

// The plain list: every row first, one sort, then drawn; numbers sort as
// numbers.
double FillPlain(const std::vector<QStringList>& rows, const PlainLook& look, int& shown)
{
    QTreeView* view = nullptr;
    std::unique_ptr<QWidget> window(ListWindow(view, look.windowWidth));
    const int columns = int(rows.front().size());
    QStandardItemModel model(0, columns);
    view->setModel(&model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAlternatingRowColors(look.alternating);
    for (int column = 0; column < int(look.widths.size()); ++column)
        view->header()->resizeSection(column, look.widths[column]);
    window->show();
    Settle(window.get());

    const double time = MedianMicroseconds(1, [&] {
        for (const QStringList& texts : rows) {
            QList<QStandardItem*> items;
            for (const QString& text : texts) {
                auto* item = new QStandardItem;
                bool number = false;
                const int value = text.toInt(&number);
                item->setData(number ? QVariant(value) : QVariant(text), Qt::DisplayRole);
                items.append(item);
            }
            model.appendRow(items);
        }
        model.sort(0);
        Settle(window.get());
    });
    shown = LaidOut(view) ? model.rowCount() : 0;
    return time;
}

std::vector<QStringList> SingleColumn(const QStringList& names)
{
    std::vector<QStringList> rows;
    for (const QString& name : names)
        rows.push_back({name});
    return rows;
}

// A full catalogue: every number of every kind, in the printer's order.
std::shared_ptr<ProfileList> FullCatalogue()
{
    auto list = std::make_shared<ProfileList>();
    for (ZanType kind : {kZanTypeRGB, kZanTypePrinter, kZanTypeCMYKSim, kZanTypeCMYKLink}) {
        for (uint32_t id = 1; id <= 251; ++id) {
            ColorProfile* record = list->AddNewProfile();
            record->SetZanType(kind);
            record->SetProfileID(id);
            record->SetFileName(QStringLiteral("Press %1, coated stock.icc").arg(id * 7919 % 1000));
            record->SetComments(QStringLiteral("Proof %1 for the press room").arg(id));
        }
    }
    return list;
}

std::vector<QStringList> CatalogueRows(const ProfileList& list)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < list.GetCount(); ++i) {
        const ColorProfile* record = list.GetProfile(i);
        rows.push_back({record->GetZanTypeAsString(), record->GetProfileIDAsString(), record->GetFileName(),
                        record->GetComments()});
    }
    return rows;
}

constexpr int kProfileWindowWidth = 720;

// Each round starts as a first run does, with no saved widths: the list
// then fits its file names, as the user's first listing does.
void ForgetSavedWidths()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, Bundle::Main().Identifier());
    settings.clear();
    settings.sync();
}

double FillProfileList(const std::shared_ptr<ProfileList>& catalogue, int& shown, std::vector<int>* startWidths)
{
    ForgetSavedWidths();
    QTreeView* view = nullptr;
    QWidget* widget = ListWindow(view, kProfileWindowWidth);
    view->setProperty("controlSignature", QStringLiteral("prfl"));
    view->setProperty("controlNumber", 0);
    view->setProperty(
        "columnProperties",
        QStringList {QStringLiteral("type"), QStringLiteral("prID"), QStringLiteral("name"), QStringLiteral("pcom")});
    view->setProperty("columnTitles",
                      QStringList {QStringLiteral("Kind"), QStringLiteral("Number"), QStringLiteral("File name"),
                                   QStringLiteral("Comment")});
    CarbonWindow window(widget);
    ProfileBrowser list(&window, FourCharCode("prfl"), 0);
    list.FinishCreateSelf();
    widget->show();
    Settle(widget);
    startWidths->clear();
    for (int column = 0; column < view->header()->count(); ++column)
        startWidths->push_back(view->header()->sectionSize(column));

    const double time = MedianMicroseconds(1, [&] {
        list.SetStorage(new ProfileBrowserStorage(catalogue), true);
        list.Refresh();
        Settle(widget);
    });
    shown = LaidOut(view) ? int(list.CountItems(kDataBrowserItemAnyState)) : 0;
    return time;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    BenchReport report;
    // The browsers save their column widths when they go; never into the
    // user's own settings, and never read from them.
    QTemporaryDir settings;
    if (!settings.isValid()) {
        report.Failed("main window's list of 1004 profiles", "no folder for the settings");
        return report.Finish();
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    const char* const figure = "main window's list of 1004 profiles / plain Qt list filled, sorted once";
    const std::shared_ptr<ProfileList> catalogue = FullCatalogue();
    const std::vector<QStringList> catalogueRows = CatalogueRows(*catalogue);
    std::vector<double> ours, plain, ratios;
    // The plain list starts with the widths the browser starts with (before
    // it fits its file names), taken from a first fill that is not counted.
    PlainLook profileLook {kProfileWindowWidth, {}, true};
    int warmShown = 0;
    FillProfileList(catalogue, warmShown, &profileLook.widths);
    for (int round = 0; round < kRounds; ++round) {
        int oursShown = 0;
        int plainShown = 0;
        std::vector<int> widths;
        const double plainTime = FillPlain(catalogueRows, profileLook, plainShown);
        const double oursTime = FillProfileList(catalogue, oursShown, &widths);
        if (oursShown != 1004 || plainShown != 1004) {
            report.Failed(figure,
                          "rows shown and laid out: ours " + std::to_string(oursShown) + ", plain "
                              + std::to_string(plainShown));
            return report.Finish();
        }
        ours.push_back(oursTime);
        plain.push_back(plainTime);
        ratios.push_back(oursTime / plainTime);
    }
    report.AtMost(figure, Milli(Median(ours) / 1000), Milli(Median(plain) / 1000), 1.5, Median(ratios));

    // The chooser's list, for scale.
    const QStringList names = PrinterNames(kRows);
    const std::vector<QStringList> nameRows = SingleColumn(names);
    std::vector<double> chooser, chooserPlain, chooserRatios;
    for (int round = 0; round < kRounds; ++round) {
        int oursShown = 0;
        int plainShown = 0;
        const double plainTime = FillPlain(nameRows, PlainLook {}, plainShown);
        const double oursTime = FillOurs(names, oursShown);
        if (oursShown != kRows || plainShown != kRows) {
            report.Failed("chooser's list of 4000 printers / plain Qt list",
                          "rows shown and laid out: ours " + std::to_string(oursShown) + ", plain "
                              + std::to_string(plainShown));
            return report.Finish();
        }
        chooser.push_back(oursTime);
        chooserPlain.push_back(plainTime);
        chooserRatios.push_back(oursTime / plainTime);
    }
    report.Info("chooser's list of 4000 printers / plain Qt list filled, sorted once", Milli(Median(chooser) / 1000),
                Milli(Median(chooserPlain) / 1000), Median(chooserRatios));
    return report.Finish();
}
