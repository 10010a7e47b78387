/*
 * Two ways of asking the desktop over D-Bus to keep the screen on, built on one pattern. A take
 * first releases, then sends its call and returns; the answer arrives later through the event loop
 * and is checked against a counter that each take and release moves on. A reply to an outdated ask
 * is not reported, and what it granted is given back at once. The portal way also listens for a
 * separate Response signal, which can refuse a request after it was granted.
 */
#include "qt/DesktopIdleInhibit.h"

#include "base/Names.h"
#include "qt/PortalRequest.h"
#include "system/Log.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace owl {

namespace {

const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// An activatable portal may take a while to start; nothing waits for it meanwhile.
constexpr int answerTimeoutMs = 10'000;
constexpr uint idleFlag = 8;

QString why() {
    return QString::fromUtf8(keepingScreenOnWhy.data(), static_cast<int>(keepingScreenOnWhy.size()));
}

std::string errorText(const QDBusError& error) {
    return error.name().toStdString() + ": " + error.message().toStdString();
}

// Runs done with the call's answer on the main thread; context's end drops it unanswered.
template <typename Reply, typename Done>
void whenAnswered(const QDBusConnection& bus, const QDBusMessage& call, QObject* context, Done done) {
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done](QDBusPendingCallWatcher* answered) {
                         // Deleted later, not here, because this runs inside the watcher's own
                         // signal and the reply is still read from it below.
                         answered->deleteLater();
                         done(QDBusPendingReply<Reply>(*answered));
                     });
}

} // namespace

PortalIdleInhibit::PortalIdleInhibit(QDBusConnection bus) : bus_(std::move(bus)) {}

PortalIdleInhibit::~PortalIdleInhibit() {
    release();
}

std::string PortalIdleInhibit::name() const {
    return "the desktop portal (org.freedesktop.portal.Inhibit)";
}

void PortalIdleInhibit::take(Answer answer) {
    // Ends any earlier request and moves asks_ on, so that ask below is unique to this call. The
    // first take gets 1 and the token owlstay_screen_1; a release before the reply makes asks_ 2,
    // and the reply then finds 1 != 2.
    release();
    if (!bus_.isConnected()) {
        // Without a bus the answer is given before take returns; in the other cases it comes later
        // from the event loop.
        answer(false, "no session bus");
        return;
    }
    const std::uint64_t ask = asks_;
    const QString token = QStringLiteral("owlstay_screen_%1").arg(ask);
    listening_ = portalRequestPath(bus_, token);
    // Connected before the call is sent, on the path worked out from the token, so a Response that
    // comes at once is not missed.
    bus_.connect(portalService, listening_, portalRequestInterface, "Response", this,
                 SLOT(responded(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       "org.freedesktop.portal.Inhibit", "Inhibit");
    call << QString() << idleFlag << QVariantMap{{"handle_token", token}, {"reason", why()}};
    whenAnswered<QDBusObjectPath>(
        bus_, call, this, [this, ask, answer](const QDBusPendingReply<QDBusObjectPath>& reply) {
            if (ask != asks_) {
                // Let go meanwhile: what the portal holds now is nobody's.
                if (!reply.isError()) {
                    bus_.asyncCall(QDBusMessage::createMethodCall(portalService, reply.value().path(),
                                                                  portalRequestInterface, "Close"));
                }
                return;
            }
            if (reply.isError()) {
                stopListening();
                answer(false, errorText(reply.error()));
                return;
            }
            handle_ = reply.value().path();
            // The Response may have arrived before this reply. The number is copied because
            // release resets refused_ and the answer still needs it.
            if (const auto refused = refused_) {
                release();
                answer(false, "it answered " + std::to_string(*refused));
                return;
            }
            answer(true, {});
        });
}

// Just notes the refusal. The reply handler in take, or the next call of holding, acts on it.
void PortalIdleInhibit::responded(uint response, const QVariantMap&) {
    // 0 is success; 1 the user cancelled, 2 anything else (no backend that can inhibit).
    if (response != 0) {
        refused_ = response;
    }
}

// Can be called at any time, also with nothing held. The counter moves first, which turns a reply
// still on its way into an outdated one that take's handler closes by itself.
void PortalIdleInhibit::release() {
    ++asks_;
    stopListening();
    if (!handle_.isEmpty()) {
        bus_.asyncCall(
            QDBusMessage::createMethodCall(portalService, handle_, portalRequestInterface, "Close"));
        handle_.clear();
    }
    refused_.reset();
}

bool PortalIdleInhibit::holding() {
    // A refusal that came after the grant is found here, so asking can itself let go of the
    // request. The log line reads refused_ and must stay ahead of release, which clears it.
    if (!handle_.isEmpty() && refused_) {
        log("screen: the desktop portal answered " + std::to_string(*refused_) +
            " and does not keep the screen on");
        release();
    }
    return !handle_.isEmpty();
}

void PortalIdleInhibit::stopListening() {
    if (!listening_.isEmpty()) {
        bus_.disconnect(portalService, listening_, portalRequestInterface, "Response", this,
                        SLOT(responded(uint, QVariantMap)));
        listening_.clear();
    }
}

ScreenSaverInhibit::ScreenSaverInhibit(QDBusConnection bus) : bus_(std::move(bus)) {}

ScreenSaverInhibit::~ScreenSaverInhibit() {
    release();
}

std::string ScreenSaverInhibit::name() const {
    return "the desktop's screensaver service (org.freedesktop.ScreenSaver)";
}

void ScreenSaverInhibit::take(Answer answer) {
    release();
    if (!bus_.isConnected()) {
        answer(false, "no session bus");
        return;
    }
    const std::uint64_t ask = asks_;
    QDBusMessage call =
        QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService, "Inhibit");
    call << QString::fromUtf8(Names::display.data(), static_cast<int>(Names::display.size())) << why();
    whenAnswered<uint>(bus_, call, &context_, [this, ask, answer](const QDBusPendingReply<uint>& reply) {
        // Released or asked again while the call was under way: the new cookie is handed straight
        // back and never stored, so it cannot overwrite the cookie of a newer ask.
        if (ask != asks_) {
            if (!reply.isError()) {
                unInhibit(reply.value());
            }
            return;
        }
        if (reply.isError()) {
            answer(false, errorText(reply.error()));
            return;
        }
        cookie_ = reply.value();
        answer(true, {});
    });
}

void ScreenSaverInhibit::release() {
    ++asks_;
    // An optional tells "nothing held" apart from any number, so even a cookie of 0 is given back.
    if (cookie_) {
        unInhibit(*cookie_);
        cookie_.reset();
    }
}

bool ScreenSaverInhibit::holding() {
    return cookie_.has_value();
}

void ScreenSaverInhibit::unInhibit(uint cookie) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService, "UnInhibit");
    call << cookie;
    bus_.asyncCall(call);
}

// The pointers refer to the caller's two objects, which must outlive the list.
std::vector<ScreenWay*> desktopScreenWays(PortalIdleInhibit& portal, ScreenSaverInhibit& saver) {
    return {&saver, &portal};
}

} // namespace owl
