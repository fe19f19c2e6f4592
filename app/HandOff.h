// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class QSocketNotifier;

// The hand-off between two launches of tessel: a launch that finds the
// program already running passes its files (or a quit request) to it over a
// local socket in the user's runtime folder, then ends.
//
// Only the same user may hand anything over. The folder must belong to the
// user and be closed to everyone else (0700); the socket file must belong to
// the user; and each end checks the other's user through SO_PEERCRED. A
// folder or socket that another user could reach is refused, and the
// launch then runs on its own.
//
// The wire form, one request per link, lines of bytes ended by LF:
//   "tessel-handoff 1"
//   "open <absolute path, percent-encoded>"   (any number)
//   "quit" | "activate"                         (at most one)
//   "end"
// answered by "ok" once the running program has queued the request.
struct HandOffRequest {
    QStringList files;
    bool quit = false;
    bool activate = false;

    QByteArray Encode() const;
    // Fails on anything but a well-formed request.
    static Result<HandOffRequest> Decode(const QByteArray& bytes);
};

// The socket path in the user's runtime folder ($XDG_RUNTIME_DIR, else Qt's
// per-user fallback), after the folder has been checked as above.
Result<QString> HandOffSocketPath();

// Checks that path is a folder of this user that nobody else can enter.
Result<bool> CheckPrivateFolder(const QString& path);

enum class HandOffDelivery {
    kDelivered, // the running program took the request
    kNoRunningProgram, // nobody listens there (no socket, or a stale one)
    kRefused, // somebody answers who must not be trusted, or the link failed
};

// Sends request to the program listening at socketPath and waits (at most
// timeoutMs) for its "ok". Plain POSIX, so it runs before any QApplication
// exists and without a display. error says why on kRefused.
HandOffDelivery SendHandOff(const QString& socketPath, const HandOffRequest& request, QString* error,
                            int timeoutMs = 10000);

// The running program's end. Requests arrive as signals, always from the
// event loop (never inside the socket's own handlers), so a slot may run
// modal dialogs.
class HandOffServer final : public QObject {
    Q_OBJECT
public:
    explicit HandOffServer(QObject* parent = nullptr);
    ~HandOffServer() override;

    // Listens at socketPath (mode 0600), replacing a stale socket left by a
    // program that ended without removing it. The socket file is removed by
    // Close and the destructor.
    Result<bool> Listen(const QString& socketPath);
    void Close();
    QString SocketPath() const { return mPath; }

    // The user id a link's peer runs as; -1 when it cannot be told.
    static long long PeerUser(int socketDescriptor);

signals:
    void OpenDocuments(const QStringList& files);
    void QuitRequested();
    void ActivateRequested();
    // A link from another user (or one whose user cannot be told) was closed unread.
    void PeerRefused(long long user);

private:
    struct Link;
    void Accept();
    void Read(Link* link);
    void Drop(Link* link);

    int mListener = -1;
    QString mPath;
    QSocketNotifier* mNotifier = nullptr;
    std::vector<Link*> mLinks;
};
