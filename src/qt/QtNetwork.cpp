#include "qt/QtNetwork.h"

#include "linux/HeadlessDesktop.h"
#include "linux/RtnetlinkRouteWatch.h"
#include "system/Log.h"

#include <QMetaObject>
#include <QNetworkInformation>
#include <QObject>

namespace owl {

namespace {

// Site means a default route without proven internet access (a captive portal, a failed check);
// a path that can carry traffic all the same, as the route watch counts it.
bool usable(QNetworkInformation::Reachability reachability) {
    return reachability == QNetworkInformation::Reachability::Online ||
           reachability == QNetworkInformation::Reachability::Site;
}

// Reports QNetworkInformation's reachability; it lives on the main thread, where Qt signals it.
class QtPathMonitor final : public PathMonitor {
public:
    explicit QtPathMonitor(QNetworkInformation* information) : information_(information) {}
    ~QtPathMonitor() override { cancel(); }

    bool start(Handler handler) override {
        if (context_) {
            return false;
        }
        context_ = std::make_unique<QObject>();
        QObject::connect(information_, &QNetworkInformation::reachabilityChanged, context_.get(),
                         [handler](QNetworkInformation::Reachability r) { handler(usable(r)); });
        // The first report comes soon after the start, not inside it.
        QMetaObject::invokeMethod(
            context_.get(), [this, handler] { handler(usable(information_->reachability())); },
            Qt::QueuedConnection);
        return true;
    }

    // Deleting the context drops its connection and the queued first report.
    void cancel() override { context_.reset(); }

private:
    QNetworkInformation* information_;
    std::unique_ptr<QObject> context_;
};

} // namespace

std::unique_ptr<PathMonitor> QtNetwork::pathMonitor() {
    if (!desktop_) {
        return RouteNetwork().pathMonitor();
    }
    for (const char* backend : {"networkmanager", "glib"}) {
        if (QNetworkInformation::loadBackendByName(QString::fromLatin1(backend))) {
            break;
        }
    }
    QNetworkInformation* information = QNetworkInformation::instance();
    if (information != nullptr && information->supports(QNetworkInformation::Feature::Reachability)) {
        log("network: watching through Qt's " + information->backendName().toStdString() + " backend");
        return std::make_unique<QtPathMonitor>(information);
    }
    log("network: no Qt network backend loaded; watching the default route");
    return std::make_unique<RtnetlinkRouteWatch>();
}

} // namespace owl
