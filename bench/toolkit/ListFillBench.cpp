// Filling a sorted text list of 4,000 rows, as discovery on a large network
// fills the printer chooser: a CarbonTextBrowser whose storage adds the rows
// one at a time, against a plain Qt list (QStandardItemModel behind a
// QSortFilterProxyModel sorting case-insensitively in the user's locale, in a
// QTreeView) given the same texts the same way. Both windows are shown, and
// the time runs until the filled list has been drawn.
// Target: at most 2x the plain list. Shown for scale: the cost of a row in a
// list of 16,000 against one of 4,000, ours and the plain list's: the part of
// the growth that both share is Qt's sorting proxy.

#include "BenchReport.h"

#include "toolkit/CarbonTextBrowser.h"
#include "toolkit/CarbonTextBrowserStorage.h"
#include "toolkit/CarbonWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStringList>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kRows = 4000;
constexpr int kRounds = 5;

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

QWidget* ListWindow(QTreeView*& view)
{
    auto* window = new QWidget;
    window->resize(480, 600);
    auto* layout = new QVBoxLayout(window);
    view = new QTreeView(window);
    layout->addWidget(view);
    return window;
}

// Draws what is pending, so that the time includes the list on screen.
void Settle(QWidget* window)
{
    QCoreApplication::processEvents();
    window->repaint();
}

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
    shown = int(list.CountItems(kDataBrowserItemAnyState));
    return time;
}

double FillPlain(const QStringList& names, int& shown)
{
    QTreeView* view = nullptr;
    std::unique_ptr<QWidget> window(ListWindow(view));
    QStandardItemModel model(0, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("Printer")});
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&model);
    sorted.setSortCaseSensitivity(Qt::CaseInsensitive);
    sorted.setSortLocaleAware(true);
    sorted.setDynamicSortFilter(true);
    view->setModel(&sorted);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);
    window->show();
    Settle(window.get());

    const double time = MedianMicroseconds(1, [&] {
        for (const QString& name : names)
            model.appendRow(new QStandardItem(name));
        Settle(window.get());
    });
    shown = model.rowCount();
    return time;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList names = PrinterNames(kRows);

    BenchReport report;
    std::vector<double> ours, plain, ratios;
    for (int round = 0; round < kRounds; ++round) {
        int oursShown = 0;
        int plainShown = 0;
        const double plainTime = FillPlain(names, plainShown);
        const double oursTime = FillOurs(names, oursShown);
        if (oursShown != kRows || plainShown != kRows) {
            report.Failed("sorted list of 4000 rows / plain Qt list",
                          "rows shown: ours " + std::to_string(oursShown) + ", plain " + std::to_string(plainShown));
            return report.Finish();
        }
        ours.push_back(oursTime);
        plain.push_back(plainTime);
        ratios.push_back(oursTime / plainTime);
    }
    report.AtMost("sorted list of 4000 rows / plain Qt list", Milli(Median(ours) / 1000), Milli(Median(plain) / 1000),
                  2.0, Median(ratios));

    const QStringList many = PrinterNames(4 * kRows);
    int manyShown = 0;
    const double perRowMany = FillOurs(many, manyShown) / many.size();
    const double perRow = Median(ours) / kRows;
    report.Info("cost of a row: 16000 rows / 4000 rows", Micro(perRowMany), Micro(perRow));
    // The same for the plain list: what is left of the growth above is Qt's
    // sorting proxy, which both lists share.
    const double plainPerRowMany = FillPlain(many, manyShown) / many.size();
    report.Info("plain Qt, cost of a row: 16000 rows / 4000 rows", Micro(plainPerRowMany),
                Micro(Median(plain) / kRows));
    return report.Finish();
}
