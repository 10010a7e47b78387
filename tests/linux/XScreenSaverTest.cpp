// The X server's own screensaver, on a private Xvfb with a one-second timeout.
#include "linux/XScreenSaver.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace owl {
namespace {

// Another client of the server: sets the timeout and asks whether the screensaver is on.
class Observer {
public:
    // The connection opened here is closed by the destructor, so an Observer must not be copied.
    // It sets a timeout of one second and then resets the screensaver, so that each test starts
    // with it off.
    explicit Observer(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_set_screen_saver(connection_, 1, 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_DEFAULT);
        xcb_force_screen_saver(connection_, XCB_SCREEN_SAVER_RESET);
        // xcb only queues requests; without the flush the server might not see them until much
        // later.
        xcb_flush(connection_);
    }
    ~Observer() { xcb_disconnect(connection_); }
    bool saverOn() {
        auto* info = xcb_screensaver_query_info_reply(
            connection_, xcb_screensaver_query_info(connection_, root_), nullptr);
        // A failed query also reads as "off", so an "off" means something only once the same
        // observer has seen "on". The reply belongs to the caller and has to be freed.
        const bool on = info != nullptr && info->state == XCB_SCREENSAVER_STATE_ON;
        std::free(info);
        return on;
    }
    void wake() {
        xcb_force_screen_saver(connection_, XCB_SCREEN_SAVER_RESET);
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

// Asks before it looks at the clock, so the condition is tried at least once, and then about every
// 50 ms until the limit has passed.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(XScreenSaver, TheServersScreensaverStaysOffWhileSuspendedAndComesBackAfter) {
    test::Xvfb server;
    if (!server.display()) {
        GTEST_SKIP() << "Xvfb did not start";
    }
    Observer observer(*server.display());
    // Proves first that the screensaver does come on by itself here; otherwise its absence below
    // would prove nothing.
    ASSERT_TRUE(within(5s, [&] { return observer.saverOn(); })) << "the server's screensaver never came on";
    observer.wake();

    XScreenSaver saver(*server.display());
    bool took = false;
    saver.take([&](bool yes, const std::string&) { took = yes; });
    ASSERT_TRUE(took);
    EXPECT_TRUE(saver.holding());
    // Waits the full 3 seconds, three times the server's timeout, so a screensaver that was not
    // held back would have shown up.
    EXPECT_FALSE(within(3s, [&] { return observer.saverOn(); })) << "the screensaver came on while suspended";

    saver.release();
    EXPECT_FALSE(saver.holding());
    EXPECT_TRUE(within(5s, [&] { return observer.saverOn(); })) << "the suspension outlived the release";
}

TEST(XScreenSaver, NoServerIsARefusalWithItsReason) {
    XScreenSaver saver(":987");
    std::string why;
    // Starts as true so that the test also fails if the callback is never called.
    bool took = true;
    saver.take([&](bool yes, const std::string& reason) {
        took = yes;
        why = reason;
    });
    EXPECT_FALSE(took);
    EXPECT_EQ(why, "no X server at :987");
    EXPECT_FALSE(saver.holding());
}

} // namespace
} // namespace owl
