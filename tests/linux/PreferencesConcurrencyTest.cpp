#include "linux/PlistPreferences.h"
#include "system/Run.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace owl {
namespace {

const std::string domain = "app.owlstay";

// The app and the command write the same domain at the same time; neither may lose the other's keys.
TEST(PreferencesConcurrency, WritersInOtherProcessesAndThreadsLoseNothing) {
    test::TempDir home;
    const std::string folder = home / "config/Owlstay";
    constexpr int keys = 25;

    std::thread command([&] {
        // A second process writing through the defaults tool, one key per run.
        const std::string loop = "i=1; while [ $i -le " + std::to_string(keys) +
                                 " ]; do \"$0\" write app.owlstay C$i -float $i || exit 1; i=$((i+1)); done";
        const RunResult result =
            run("/usr/bin/env", {"XDG_CONFIG_HOME=" + home / "config", "/bin/sh", "-c", loop, OWL_DEFAULTS});
        EXPECT_EQ(result.status, 0) << result.output;
    });
    std::thread worker([&] {
        PlistPreferences store(folder);
        for (int i = 1; i <= keys; ++i) {
            store.set(domain, "W" + std::to_string(i), true);
            EXPECT_EQ(store.synchronise(domain), std::nullopt);
        }
    });
    PlistPreferences store(folder);
    for (int i = 1; i <= keys; ++i) {
        store.set(domain, "M" + std::to_string(i), static_cast<std::int64_t>(i));
        EXPECT_EQ(store.synchronise(domain), std::nullopt);
        // Reads in between never see a half-written file.
        EXPECT_EQ(store.get(domain, "M1"), PrefValue(std::int64_t{1}));
    }
    command.join();
    worker.join();

    const auto values = PlistPreferences(folder).values(domain);
    EXPECT_EQ(values.size(), 3u * keys);
    for (int i = 1; i <= keys; ++i) {
        EXPECT_EQ(values.at("C" + std::to_string(i)), PrefValue(double(i)));
        EXPECT_EQ(values.at("W" + std::to_string(i)), PrefValue(true));
        EXPECT_EQ(values.at("M" + std::to_string(i)), PrefValue(std::int64_t{i}));
    }
}

} // namespace
} // namespace owl
