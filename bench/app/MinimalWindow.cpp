// The start-up benchmark's baseline: the least a Qt Widgets program does to
// show one window of about the main window's size with a line of text in it
// (every real window has text, so fonts are set up in both programs).
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("Main"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Printer: a printer via TCP/IP")));
    window.resize(720, 460);
    window.show();
    return application.exec();
}
