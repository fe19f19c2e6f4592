// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up benchmark's baseline: the least a Qt Widgets program does to
// show a main window like tessel's: a QMainWindow with a menu, a line of
// text and a QTreeView of four columns, of about the same size.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setObjectName(QStringLiteral("Main"));
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Quit"));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(QStringLiteral("Printer: a printer via TCP/IP")));
    QStandardItemModel model(0, 4);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("Kind"), QStringLiteral("Number"), QStringLiteral("File name"), QStringLiteral("Comment")});
    auto* view = new QTreeView;
    view->setModel(&model);
    layout->addWidget(view);
    window.setCentralWidget(central);
    window.resize(720, 460);
    window.show();
    return application.exec();
}
