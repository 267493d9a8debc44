// The broker's password: read from a file only this user may reach, the first line of it and no
// more than 4 KiB; never shown in a message, not even in one about a bad address.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "service/mqtt_address.h"

namespace vt::service {
namespace {

namespace fs = std::filesystem;

TEST(MqttPasswordFile, OnlyAPrivateRegularFileOfTheUsersGivesItsFirstLine) {
    QTemporaryDir dir;
    const fs::path path = fs::path(dir.path().toStdString()) / "pw";
    const auto write = [&](const std::string& text, mode_t mode) {
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* password;  // nullptr: refused
        const char* error;     // a part of the message when refused
        bool needsRoot = false;
    };
    const std::string longest(4096, 'p');
    const Case cases[] = {
        {"first line", [&] { write("s3cret\nmore\n", 0600); }, "s3cret", ""},
        {"line end of another system", [&] { write("s3cret\r\n", 0400); }, "s3cret", ""},
        {"no line end", [&] { write("s3cret", 0600); }, "s3cret", ""},
        {"4 KiB", [&] { write(longest + "\n" + longest, 0600); }, longest.c_str(), ""},
        {"longer than 4 KiB", [&] { write(longest + "p\n", 0600); }, nullptr, "longer than 4096"},
        {"empty first line", [&] { write("\ns3cret\n", 0600); }, nullptr, "holds no password"},
        {"readable by all", [&] { write("s3cret\n", 0644); }, nullptr,
         "may be read or changed by others (mode 0644); make it private with 'chmod 600"},
        {"readable by the group", [&] { write("s3cret\n", 0640); }, nullptr, "(mode 0640)"},
        {"a link to a private file",
         [&] {
             std::ofstream(path.string() + ".real") << "s3cret\n";
             fs::create_symlink(path.string() + ".real", path);
         },
         nullptr, "is a symbolic link"},
        {"a FIFO, without a writer", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, nullptr,
         "is not a regular file"},
        {"a folder", [&] { fs::create_directory(path); }, nullptr, "is not a regular file"},
        {"missing", [] {}, nullptr, "No such file or directory"},
        {"another user's",
         [&] {
             write("s3cret\n", 0600);
             ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         },
         nullptr, "belongs to another user (uid 65534)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) continue;  // giving a file away needs root
        fs::remove_all(path);
        c.make();
        const auto start = std::chrono::steady_clock::now();
        const PasswordRead read = readPasswordFile(path.string());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        if (c.password) {
            EXPECT_EQ(read.error, "");
            EXPECT_TRUE(read.password == c.password) << read.password.size() << " bytes";
        } else {
            EXPECT_EQ(read.password, "");
            EXPECT_NE(read.error.find(path.string()), std::string::npos) << read.error;
            EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
            EXPECT_EQ(read.error.find("s3cret"), std::string::npos) << read.error;
        }
        fs::remove(path.string() + ".real");
    }
}

TEST(MqttPasswordFile, ADeviceIsRefusedBeforeAnythingIsRead) {
    const PasswordRead read = readPasswordFile("/dev/zero");
    EXPECT_EQ(read.password, "");
    EXPECT_NE(read.error.find("/dev/zero is not a regular file"), std::string::npos) << read.error;
}

TEST(MqttAddress, AMessageNeverShowsThePassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"mqtt://ha:s3cret@broker:0", "'mqtt://ha:****@broker:0'"},
        {"ha:s3:cr@t@broker/x", "'ha:****@broker/x'"},
        {"mqtts://ha:s3cret@broker", "'mqtts://ha:****@broker'"},
        {"ha:s3cret@[::1", "'ha:****@[::1'"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        const MqttAddressParse parsed = parseMqttAddress(text);
        ASSERT_NE(parsed.error, "");
        EXPECT_NE(parsed.error.find(shown), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find("s3"), std::string::npos) << parsed.error;
    }
    EXPECT_EQ(withoutPassword("broker:1883"), "broker:1883");
    EXPECT_EQ(withoutPassword("ha@broker"), "ha@broker");
    EXPECT_EQ(withoutPassword("ha:@broker"), "ha:****@broker");
}

}  // namespace
}  // namespace vt::service
