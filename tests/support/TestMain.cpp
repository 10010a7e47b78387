// Test entry: every test process gets its own XDG folders, so nothing a test logs or writes can
// reach the real user's files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    char pattern[] = "/tmp/owl-test-XXXXXX";
    std::string base;
    if (const char* root = ::mkdtemp(pattern)) {
        base = root;
        for (const char* name : {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const std::string folder = base + "/" + name;
            ::mkdir(folder.c_str(), 0700);
            ::setenv(name, folder.c_str(), 1);
        }
        ::mkdir((base + "/XDG_STATE_HOME/Owlstay").c_str(), 0755);
        ::setenv("OWL_TEST_ROOT", root, 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!base.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }
    return result;
}
