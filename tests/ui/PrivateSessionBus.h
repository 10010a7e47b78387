#pragma once

#include <QProcess>
#include <QString>

namespace owl::test {

// A dbus-daemon of the test's own, so stand-in desktop services never meet the real session's.
class PrivateSessionBus {
public:
    // False, with why, when no daemon could start.
    bool start(QString* why) {
        daemon_.start("dbus-daemon", {"--session", "--print-address", "--nofork"});
        if (!daemon_.waitForStarted(5000)) {
            *why = "dbus-daemon is not installed (package dbus-daemon)";
            return false;
        }
        for (int tries = 0; tries < 50 && !daemon_.canReadLine(); ++tries) {
            daemon_.waitForReadyRead(100);
        }
        if (!daemon_.canReadLine()) {
            *why = "dbus-daemon said no address: " + QString::fromUtf8(daemon_.readAllStandardError());
            return false;
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return true;
    }
    ~PrivateSessionBus() {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace owl::test
