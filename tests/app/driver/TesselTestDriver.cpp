// A Qt generic plugin that the tests load into a real tessel process
// (QT_PLUGIN_PATH=<folder holding generic/>, QT_QPA_GENERIC_PLUGINS=tesseltestdriver),
// so that they can watch and answer its windows without a hook in the program.
//
// TESSEL_DRIVER_LOG=FILE   appends "shown NAME" and "hidden NAME" for every
//                          top-level window (NAME: its object name; "alert"
//                          for a message box), one line each, as they happen,
//                          and "text MESSAGE" after an alert's line.
// TESSEL_DRIVER_SCRIPT=STEPS  "NAME=ACTION,ACTION;NAME=ACTION;..." consumed in
//                          order: when the next step's window shows, its
//                          actions run a moment later. Actions:
//     ok | cancel          click the button carrying the command 'ok  ' / 'not!'
//                          (or the OK / Cancel button of a standard button box)
//     click:CODE           click the button carrying command CODE
//     type:TEXT            replace the first line edit's text, typed key by key
//     N                    (for "alert") click the alert's button number N
//     then:ACTION          a moment later, ACTION on the modal dialog then in front

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

QString WindowName(QWidget* window)
{
    if (qobject_cast<QMessageBox*>(window))
        return QStringLiteral("alert");
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

QAbstractButton* ButtonWithCommand(QWidget* window, const QString& code)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->property("command").toString() == code && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

class Driver final : public QObject {
public:
    Driver()
    {
        mLogPath = qEnvironmentVariable("TESSEL_DRIVER_LOG");
        const QString script = qEnvironmentVariable("TESSEL_DRIVER_SCRIPT");
        for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            mSteps.append(step);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow() || widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip)
            return false;
        const QString name = WindowName(widget);
        // A window shows once to its users; Qt may repeat the event.
        const bool shown = type == QEvent::Show;
        if (mShown.value(widget, false) == shown)
            return false;
        mShown[widget] = shown;
        Log(QStringLiteral("%1 %2").arg(shown ? QStringLiteral("shown") : QStringLiteral("hidden"), name));
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && shown)
            Log(QStringLiteral("text %1").arg(box->text()));
        if (shown && !mSteps.isEmpty() && mSteps.first().section(QLatin1Char('='), 0, 0) == name) {
            const QStringList actions = mSteps.takeFirst().section(QLatin1Char('='), 1).split(QLatin1Char(','));
            QPointer<QWidget> target(widget);
            QTimer::singleShot(300, this, [this, target, actions] {
                if (target)
                    Run(target, actions);
            });
        }
        return false;
    }

private:
    void Log(const QString& line)
    {
        if (mLogPath.isEmpty())
            return;
        QFile file(mLogPath);
        if (file.open(QIODevice::Append))
            file.write(line.toUtf8() + '\n');
    }

    void Run(QWidget* window, const QStringList& actions)
    {
        for (const QString& action : actions) {
            if (action.startsWith(QLatin1String("then:"))) {
                // For the dialog that is in front once this window is done.
                const QStringList rest = {action.mid(5)};
                QTimer::singleShot(300, this, [this, rest] {
                    if (QWidget* front = QApplication::activeModalWidget())
                        Run(front, rest);
                });
                continue;
            }
            Log(QStringLiteral("action %1 %2").arg(WindowName(window), action));
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                for (QAbstractButton* button : box->buttons()) {
                    if (button->property("alertButton").toString() == action) {
                        // The box lives on until its loop has ended.
                        button->click();
                        break;
                    }
                }
                continue;
            }
            if (action.startsWith(QLatin1String("type:"))) {
                QLineEdit* edit = nullptr;
                for (QLineEdit* candidate : window->findChildren<QLineEdit*>()) {
                    if (!edit || candidate->property("controlSignature").toString() == QLatin1String("addr"))
                        edit = candidate;
                }
                if (edit) {
                    edit->setFocus();
                    edit->selectAll();
                    QTest::keyClick(edit, Qt::Key_Backspace);
                    QTest::keyClicks(edit, action.mid(5));
                }
                continue;
            }
            QString code = action;
            if (action == QLatin1String("ok"))
                code = QStringLiteral("ok  ");
            else if (action == QLatin1String("cancel"))
                code = QStringLiteral("not!");
            else if (action.startsWith(QLatin1String("click:")))
                code = action.mid(6);
            QAbstractButton* button = ButtonWithCommand(window, code);
            // Dialogs may carry OK and Cancel in a standard button box instead.
            if (!button && (action == QLatin1String("ok") || action == QLatin1String("cancel"))) {
                if (auto* box = window->findChild<QDialogButtonBox*>())
                    button =
                        box->button(action == QLatin1String("ok") ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            }
            if (button)
                button->click();
            else
                Log(QStringLiteral("no button %1 in %2").arg(code, WindowName(window)));
            // The click may have destroyed the window.
            return;
        }
    }

    QString mLogPath;
    QStringList mSteps;
    QHash<QWidget*, bool> mShown;
};

} // namespace

class TesselTestDriverPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")
public:
    QObject* create(const QString& name, const QString&) override
    {
        if (name.compare(QLatin1String("tesseltestdriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new Driver;
    }
};

#include "TesselTestDriver.moc"
