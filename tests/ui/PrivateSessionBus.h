#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace owl::test {

// A dbus-daemon of the test's own, so stand-in desktop services never meet the real session's.
class PrivateSessionBus {
public:
    // False, with why, when no daemon could start. With services, the bus starts only the services
    // whose .service files are there (a name it can start without anyone owning it yet).
    bool start(QString* why, const QString& services = {}) {
        QStringList arguments{"--session", "--print-address", "--nofork"};
        if (!services.isEmpty()) {
            config_ = std::make_unique<QTemporaryDir>();
            QFile file(config_->filePath("bus.conf"));
            if (!config_->isValid() || !file.open(QIODevice::WriteOnly)) {
                *why = "couldn't write the bus's configuration";
                return false;
            }
            // The session bus's own configuration, with this folder searched first.
            file.write(("<busconfig><servicedir>" + services +
                        "</servicedir><include>/usr/share/dbus-1/session.conf</include></busconfig>")
                           .toUtf8());
            file.close();
            arguments = QStringList{"--config-file=" + file.fileName(), "--print-address", "--nofork"};
        }
        daemon_.start("dbus-daemon", arguments);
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
    std::unique_ptr<QTemporaryDir> config_;
    QProcess daemon_;
    QString address_;
};

} // namespace owl::test
