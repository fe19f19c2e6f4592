// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded by StartupBench into both programs it times (QT_QPA_GENERIC_PLUGINS=
// tesselpaintprobe): at the first paint of the top-level window named
// TESSEL_PAINT_PROBE it prints "painted" on stdout and ends the program's
// event loop, so both are measured the same way, with no hook in either.

#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class Probe final : public QObject {
public:
    Probe() : mName(qEnvironmentVariable("TESSEL_PAINT_PROBE"))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (mDone || event->type() != QEvent::Paint)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow() || widget->objectName() != mName)
            return false;
        mDone = true;
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        return false;
    }

private:
    QString mName;
    bool mDone = false;
};

} // namespace

class PaintProbePlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
    QObject* create(const QString& name, const QString&) override
    {
        return name.compare(QLatin1String("tesselpaintprobe"), Qt::CaseInsensitive) == 0 ? new Probe : nullptr;
    }
};

#include "PaintProbe.moc"
