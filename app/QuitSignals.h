// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as the quit event: the signal handler only writes a
// byte into a pipe, and the event loop turns it into Quit(), so the program
// saves its preferences and ends the way a quit request would.
// One instance at a time; it restores the default handlers when destroyed.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void Quit(int signalNumber);

private:
    void Drain();

    QSocketNotifier* mNotifier = nullptr;
};
