// SPDX-License-Identifier: GPL-3.0-or-later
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
//                          (or the OK / Cancel button of a standard button box,
//                          or the button of that name, as the progress window's)
//     click:CODE           click the button carrying command CODE
//     type:TEXT            replace the first line edit's text, typed key by key
//     N                    (for "alert") click the alert's button number N
//     then:ACTION          a moment later, ACTION on the modal dialog then in front
//     wait:MS              the actions after it MS milliseconds later
// TESSEL_DRIVER_PLACES=1   for tests that click and type through a real X
//                          server: once the window manager has activated a
//                          window that showed (at most 2 s after), one
//                          "place NAME KEY X Y" line (screen coordinates) for
//                          each visible button (KEY: its command, "ok" or
//                          "cancel" in a button box, else its object name),
//                          line edit ("edit:" and its control signature or
//                          name) and the first rows of a list ("row:N"); and
//                          "painted NAME" when a shown window repaints, at
//                          most every 100 ms; "label NAME TEXT" when a label
//                          paints a new text (line breaks as "|"); and
//                          "window NAME ID" (its X window) before "placed";
//                          "focus NAME KEY" (or "focus none") whenever the
//                          keyboard focus moves, which under X follows the
//                          window manager's activation: keys typed from
//                          outside go there. Once a window's list was
//                          placed, "listed NAME ROWS CELLS" (CELLS: the first
//                          row's texts joined by "|") whenever its contents
//                          settle after a change, and "press NAME" or
//                          "double-click NAME" for each press on it.
// TESSEL_DRIVER_DOUBLE_CLICK_MS=N  the double-click interval, as a person with
//                          slower hands sets it: two presses of a loaded
//                          machine's xdotool can lie further apart than the
//                          usual 400 ms.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyleHints>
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
        mPlaces = qEnvironmentVariableIntValue("TESSEL_DRIVER_PLACES") != 0;
        const QString script = qEnvironmentVariable("TESSEL_DRIVER_SCRIPT");
        for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            mSteps.append(step);
        if (const int ms = qEnvironmentVariableIntValue("TESSEL_DRIVER_DOUBLE_CLICK_MS"); ms > 0)
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms);
        qApp->installEventFilter(this);
        if (mPlaces)
            connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { NoteFocus(now); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint && mPlaces)
            NotePaint(watched);
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && mPlaces) {
            auto* viewport = qobject_cast<QWidget*>(watched);
            auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
            if (view && view->viewport() == viewport && mWatched.contains(view))
                Log(QStringLiteral("%1 %2").arg(type == QEvent::MouseButtonPress ? QStringLiteral("press")
                                                                                 : QStringLiteral("double-click"),
                                                WindowName(view->window())));
        }
        if (type == QEvent::WindowActivate && mPlaces) {
            auto* window = qobject_cast<QWidget*>(watched);
            if (window && window->isWindow() && mUnplaced.contains(window)) {
                QPointer<QWidget> target(window);
                QTimer::singleShot(200, this, [this, target] {
                    if (target && target->isVisible() && mUnplaced.remove(target.data()))
                        LogPlaces(target);
                });
            }
        }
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
        if (shown && mPlaces) {
            // Placed by the window manager and given the focus: activation
            // comes after both, the fallback for a window that never gets it.
            mUnplaced.insert(widget);
            QPointer<QWidget> target(widget);
            QTimer::singleShot(2000, this, [this, target] {
                if (target && target->isVisible() && mUnplaced.remove(target.data()))
                    LogPlaces(target);
            });
        }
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
    void NotePaint(QObject* watched)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isVisible())
            return;
        QWidget* window = widget->window();
        // A label that paints new text says so once.
        if (auto* label = qobject_cast<QLabel*>(widget); label && mLabels.value(label) != label->text()) {
            mLabels[label] = label->text();
            Log(QStringLiteral("label %1 %2")
                    .arg(WindowName(window), label->text().replace(QLatin1Char('\n'), QLatin1Char('|'))));
        }
        QElapsedTimer& last = mPainted[window];
        if (last.isValid() && last.elapsed() < 100)
            return;
        last.start();
        Log(QStringLiteral("painted %1").arg(WindowName(window)));
    }

    void NoteFocus(QWidget* now)
    {
        if (!now) {
            Log(QStringLiteral("focus none"));
            return;
        }
        QString key = now->objectName();
        if (auto* edit = qobject_cast<QLineEdit*>(now)) {
            const QString signature = edit->property("controlSignature").toString();
            key = QStringLiteral("edit:") + (signature.isEmpty() ? edit->objectName() : signature);
        } else if (key.isEmpty()) {
            key = QString::fromLatin1(now->metaObject()->className());
        }
        Log(QStringLiteral("focus %1 %2").arg(WindowName(now->window()), key));
    }

    void LogPlaces(QWidget* window)
    {
        const QString name = WindowName(window);
        auto place = [&](const QString& key, QWidget* widget, QPoint local) {
            const QPoint at = widget->mapToGlobal(local);
            Log(QStringLiteral("place %1 %2 %3 %4").arg(name, key).arg(at.x()).arg(at.y()));
        };
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisible())
                continue;
            QString key = button->property("command").toString().trimmed();
            if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget()); box && key.isEmpty()) {
                const QDialogButtonBox::StandardButton which = box->standardButton(button);
                key = which == QDialogButtonBox::Ok     ? QStringLiteral("ok")
                    : which == QDialogButtonBox::Cancel ? QStringLiteral("cancel")
                                                        : QString();
            }
            if (key.isEmpty())
                key = button->objectName();
            if (!key.isEmpty())
                place(key, button, button->rect().center());
        }
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            const QString signature = edit->property("controlSignature").toString();
            if (edit->isVisible())
                place(QStringLiteral("edit:") + (signature.isEmpty() ? edit->objectName() : signature), edit,
                      edit->rect().center());
        }
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            if (!view->isVisible() || !view->model())
                continue;
            for (int row = 0; row < std::min(3, view->model()->rowCount()); ++row) {
                const QRect rect = view->visualRect(view->model()->index(row, 1));
                if (!rect.isEmpty())
                    place(QStringLiteral("row:%1").arg(row), view->viewport(), rect.center());
            }
            WatchList(view);
        }
        // The X window a click must reach: until the window manager has
        // taken away a dialog's frame over it, clicks go to the frame.
        Log(QStringLiteral("window %1 %2").arg(name).arg(window->winId()));
        Log(QStringLiteral("placed %1").arg(name));
    }

    // Every change of the list's model ends in one "listed" line once the
    // events of the change are handled.
    void WatchList(QAbstractItemView* view)
    {
        QAbstractItemModel* model = view->model();
        // A header shares its list's model and says nothing more.
        if (qobject_cast<QHeaderView*>(view) || mWatched.value(view) == model)
            return;
        mWatched[view] = model;
        QPointer<QAbstractItemView> target(view);
        const auto changed = [this, target] {
            if (!target || mListPending.contains(target.data()))
                return;
            mListPending.insert(target.data());
            QTimer::singleShot(0, this, [this, target] {
                if (!target)
                    return;
                mListPending.remove(target.data());
                LogList(target);
            });
        };
        connect(model, &QAbstractItemModel::modelReset, view, changed);
        connect(model, &QAbstractItemModel::rowsInserted, view, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, view, changed);
        connect(model, &QAbstractItemModel::dataChanged, view, changed);
        connect(model, &QAbstractItemModel::layoutChanged, view, changed);
        LogList(view);
    }

    void LogList(QAbstractItemView* view)
    {
        QAbstractItemModel* model = view->model();
        if (!model)
            return;
        QStringList cells;
        for (int column = 0; model->rowCount() > 0 && column < model->columnCount(); ++column)
            cells << model->index(0, column).data().toString();
        Log(QStringLiteral("listed %1 %2 %3")
                .arg(WindowName(view->window()))
                .arg(model->rowCount())
                .arg(cells.join('|')));
    }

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
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const QString& action = actions[i];
            if (action.startsWith(QLatin1String("wait:"))) {
                const QStringList rest = actions.mid(i + 1);
                QPointer<QWidget> target(window);
                QTimer::singleShot(action.mid(5).toInt(), this, [this, target, rest] {
                    if (target)
                        Run(target, rest);
                });
                return;
            }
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
                if (!button)
                    button = window->findChild<QAbstractButton*>(action);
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
    bool mPlaces = false;
    QHash<QWidget*, QElapsedTimer> mPainted;
    QSet<QWidget*> mUnplaced;
    QHash<QLabel*, QString> mLabels;
    QStringList mSteps;
    QHash<QWidget*, bool> mShown;
    QHash<QAbstractItemView*, QPointer<QAbstractItemModel>> mWatched;
    QSet<QAbstractItemView*> mListPending;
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
