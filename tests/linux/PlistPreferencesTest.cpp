/*
 * Drives a preference store that keeps each domain in one property-list file, against a real
 * temporary folder. The tests stage changes with set or remove, write them with synchronise, and
 * read back through the same store or through a second one on the same folder, which sees just
 * what reached the file. An empty optional from synchronise or removeDomain means success;
 * otherwise it holds the error text. The rest covers files changed or damaged from outside, spans
 * in which reads stay fixed, and domain names that are refused.
 */
#include "linux/PlistPreferences.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <plist/plist.h>

#include <sys/stat.h>

namespace owl {
namespace {

const std::string domain = "app.owlstay";

class PlistPreferencesTest : public ::testing::Test {
protected:
    // Spells out the expected path without asking fileOf, so a change in how the store names its
    // files fails the tests.
    std::string file() const { return dir / (domain + ".plist"); }
    // A second store on the same folder, as another process has it.
    PlistPreferences other() const { return PlistPreferences(dir.path()); }

    test::TempDir dir;
    // Must stay below dir: members are initialised in order of declaration, and the store needs
    // the folder's path.
    PlistPreferences store{dir.path()};
};

TEST_F(PlistPreferencesTest, EveryKindOfValueSurvivesTheFile) {
    // False and the empty string must come back as values, not as missing keys. The long fraction
    // fails the comparison if the writer rounds doubles to a few digits, and the text mixes
    // characters that XML has to escape with multi-byte UTF-8.
    const std::vector<std::pair<std::string, PrefValue>> values = {
        {"Bool", true},
        {"False", false},
        {"Int", std::int64_t{-2000}},
        {"Double", 1750000000.1234567},
        {"Tiny", 0.1},
        {"Text", std::string("a<b>&\"c\" é 🦉")},
        {"Empty", std::string()},
        {"Date", PrefDate{1750000000}}, // whole seconds: the XML form has no fraction
    };
    for (const auto& [key, value] : values) {
        store.set(domain, key, value);
    }
    EXPECT_EQ(store.synchronise(domain), std::nullopt);
    auto fresh = other();
    for (const auto& [key, value] : values) {
        EXPECT_EQ(fresh.get(domain, key), value) << key;
    }
    // Pins the written form to XML; a binary property list starts with bplist00 and would fail
    // here.
    EXPECT_NE(test::readFile(file()).find("<?xml"), std::string::npos);
    EXPECT_EQ(fresh.get(domain, "Missing"), std::nullopt);
    EXPECT_EQ(fresh.get("other.domain", "Bool"), std::nullopt);
}

TEST_F(PlistPreferencesTest, StagedChangesAreVisibleHereAndWrittenTogether) {
    auto fresh = other();
    store.set(domain, "EnabledVia", std::string("app"));
    store.set(domain, "EnabledByUs", 100.0);
    EXPECT_EQ(store.get(domain, "EnabledVia"), PrefValue(std::string("app")));
    // Until synchronise, a staged change lives in the store that made it: the second store finds
    // nothing, and no file exists yet.
    EXPECT_EQ(fresh.get(domain, "EnabledVia"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file()));

    EXPECT_EQ(store.synchronise(domain), std::nullopt);
    EXPECT_EQ(fresh.get(domain, "EnabledByUs"), PrefValue(100.0));

    store.remove(domain, "EnabledVia");
    // Removing a key that was never set must not turn the next synchronise into an error.
    store.remove(domain, "NeverThere");
    EXPECT_EQ(store.get(domain, "EnabledVia"), std::nullopt);
    EXPECT_EQ(store.synchronise(domain), std::nullopt);
    EXPECT_EQ(fresh.get(domain, "EnabledVia"), std::nullopt);
    // A write merges the staged changes into what the file holds. Only the removal was staged this
    // time, yet the value from the earlier write is still there.
    EXPECT_EQ(fresh.get(domain, "EnabledByUs"), PrefValue(100.0));
}

TEST_F(PlistPreferencesTest, ReadsSeeTheFileAsItIsNow) {
    store.set(domain, "HeatGuard", false);
    ASSERT_EQ(store.synchronise(domain), std::nullopt);
    EXPECT_EQ(store.get(domain, "HeatGuard"), PrefValue(false)); // read once, so a stale copy could linger
    auto fresh = other();
    fresh.set(domain, "HeatGuard", true);
    ASSERT_EQ(fresh.synchronise(domain), std::nullopt);
    EXPECT_EQ(store.get(domain, "HeatGuard"), PrefValue(true));

    // Another program's binary property list is read as well.
    plist_t dict = plist_new_dict();
    // The dictionary takes over each node put into it, so the single plist_free below releases
    // them all.
    plist_dict_set_item(dict, "AwakeUntil", plist_new_real(42.5));
    plist_dict_set_item(dict, "List", plist_new_array());
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    // The explicit length matters: a binary property list can hold zero bytes, at which a plain C
    // string would end.
    test::writeFile(file(), std::string(bytes, length));
    plist_to_bin_free(bytes);
    plist_free(dict);
    EXPECT_EQ(store.get(domain, "AwakeUntil"), PrefValue(42.5));
    EXPECT_EQ(store.get(domain, "List"), std::nullopt); // no value form for an array
    EXPECT_TRUE(store.contains(domain, "List"));
    // The file has two keys, but the array has no value form and is left out, so the size is 1
    // although contains finds both.
    EXPECT_EQ(store.values(domain).size(), 1u);

    std::filesystem::remove(file());
    EXPECT_EQ(store.get(domain, "AwakeUntil"), std::nullopt);
}

TEST_F(PlistPreferencesTest, ASettledSpanLooksAtTheFileOnceAndSeesItsOwnWrites) {
    auto writer = other();
    // A failed ASSERT inside this lambda leaves the lambda and not the test, and it compiles only
    // because the lambda returns nothing.
    const auto write = [&](std::int64_t value) {
        writer.set(domain, "AwakeUntil", value);
        ASSERT_EQ(writer.synchronise(domain), std::nullopt);
    };
    {
        const SettledReads settled(store);
        EXPECT_EQ(store.get(domain, "AwakeUntil"), std::nullopt);
        write(1);
        EXPECT_EQ(store.get(domain, "AwakeUntil"), std::nullopt)
            << "a missing file stays missing in the span";
    }
    {
        const SettledReads settled(store);
        // The earlier span is over, so the first read of this one looks at the file again and
        // finds the 1 written meanwhile.
        EXPECT_EQ(store.get(domain, "AwakeUntil"), PrefValue(std::int64_t{1}));
        write(2);
        {
            const SettledReads nested(store);
            EXPECT_EQ(store.get(domain, "AwakeUntil"), PrefValue(std::int64_t{1}));
        }
        EXPECT_EQ(store.get(domain, "AwakeUntil"), PrefValue(std::int64_t{1}))
            << "a nested span's end ends nothing";
        std::optional<PrefValue> elsewhere;
        std::thread([&] { elsewhere = store.get(domain, "AwakeUntil"); }).join();
        EXPECT_EQ(elsewhere, PrefValue(std::int64_t{2})) << "another thread reads afresh";
        // The store's own write ends the fixed view and starts another. The file held 2 by then,
        // so reads go from 1 to 2, and the 3 written from outside stays hidden until the span
        // closes.
        store.set(domain, "HeatGuard", false);
        ASSERT_EQ(store.synchronise(domain), std::nullopt);
        EXPECT_EQ(store.get(domain, "HeatGuard"), PrefValue(false));
        EXPECT_EQ(store.get(domain, "AwakeUntil"), PrefValue(std::int64_t{2})) << "a write looks again";
        write(3);
        EXPECT_EQ(store.get(domain, "AwakeUntil"), PrefValue(std::int64_t{2}));
    }
    EXPECT_EQ(store.get(domain, "AwakeUntil"), PrefValue(std::int64_t{3}));
}

TEST_F(PlistPreferencesTest, AnUnreadableFileReadsAsEmptyAndIsMovedAsideByTheNextWrite) {
    const std::string valid =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>HeatGuard</key><false/>"
        "<key>SetupShown</key><true/></dict></plist>";
    // The third case keeps 59 of the 119 characters and so breaks off inside the first key. The
    // fourth is well formed, but its root is an array and has no keys. The last puts 17 MiB of
    // spaces before the complete list.
    const std::string cases[] = {
        "",
        "garbage \xff\xfe",
        valid.substr(0, valid.size() / 2),
        "<plist version=\"1.0\"><array><string>x</string></array></plist>",
        "bplist00\xff\xff\xff",
        std::string(17 * 1024 * 1024, ' ') + valid,
    };
    for (const auto& contents : cases) {
        test::writeFile(file(), contents);
        EXPECT_EQ(store.get(domain, "HeatGuard"), std::nullopt);
        EXPECT_TRUE(store.values(domain).empty());

        store.set(domain, "BatteryGuard", false);
        ASSERT_EQ(store.synchronise(domain), std::nullopt);
        EXPECT_EQ(store.get(domain, "BatteryGuard"), PrefValue(false));
        // SetupShown stands in the text of some of these files; nothing from a file that was
        // refused may leak into the new one.
        EXPECT_EQ(store.get(domain, "SetupShown"), std::nullopt);
        // From the second round on, a copy from the round before is already there, so moving aside
        // has to replace it.
        EXPECT_EQ(test::readFile(file() + ".corrupt"), contents);
        std::filesystem::remove(file());
    }

    // A folder where the file should be is unreadable and cannot be replaced either.
    std::filesystem::create_directory(file());
    EXPECT_EQ(store.get(domain, "HeatGuard"), std::nullopt);
    store.set(domain, "HeatGuard", true);
    EXPECT_NE(store.synchronise(domain), std::nullopt);
}

TEST_F(PlistPreferencesTest, WritesCreateTheFolderAndFailVisibly) {
    PlistPreferences nested(dir / "a/b/Owlstay");
    nested.set(domain, "LoginItem", std::string("agent"));
    EXPECT_EQ(nested.synchronise(domain), std::nullopt);
    EXPECT_EQ(PlistPreferences(dir / "a/b/Owlstay").get(domain, "LoginItem"),
              PrefValue(std::string("agent")));

    test::writeFile(dir / "plain", "");
    PlistPreferences blocked(dir / "plain/Owlstay");
    blocked.set(domain, "LoginItem", std::string("agent"));
    // A regular file stands where a parent folder is needed, so the folder cannot be made, and the
    // system's reason must reach the caller.
    const auto error = blocked.synchronise(domain);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("Not a directory"), std::string::npos) << *error;
    // The failed change is dropped, not kept around to surprise a later write.
    EXPECT_EQ(blocked.get(domain, "LoginItem"), std::nullopt);
}

TEST_F(PlistPreferencesTest, RemovingTheDomainDeletesItsFileAndStagedChanges) {
    store.set(domain, "SetupShown", true);
    ASSERT_EQ(store.synchronise(domain), std::nullopt);
    // Staged but not written when the domain is removed; a store that dropped just the file would
    // still return it below.
    store.set(domain, "HeatGuard", false);
    EXPECT_TRUE(store.hasDomain(domain));
    EXPECT_EQ(store.removeDomain(domain), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(store.get(domain, "HeatGuard"), std::nullopt);
    // Nothing left to remove is a success, whether the file or the whole folder is missing.
    EXPECT_EQ(store.removeDomain(domain), std::nullopt);
    EXPECT_EQ(PlistPreferences(dir / "none").removeDomain(domain), std::nullopt);
}

TEST_F(PlistPreferencesTest, OnlyPlainNamesAreDomains) {
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", ".hidden", "../escape", "a/b", std::string(201, 'x')}) {
        EXPECT_EQ(store.fileOf(bad), "") << bad;
        // Setting a key under a refused name reports nothing by itself; the error comes from
        // synchronise.
        store.set(bad, "Key", true);
        EXPECT_NE(store.synchronise(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(store.fileOf("app.owlstay"), dir / "app.owlstay.plist");
    // Counts the folder's entries: none of the refused names left anything there, and asking for a
    // good name's path creates nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

} // namespace
} // namespace owl
