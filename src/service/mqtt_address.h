// Where `serve --mqtt` finds its broker: [mqtt://][USER[:PASSWORD]@]HOST[:PORT] read into its
// parts, and the password file that keeps a password off the command line.
#pragma once

#include <string>
#include <string_view>

namespace vt::service {

struct MqttAddress {
    std::string host;
    int port = 1883;
    std::string user;
    std::string password;
    bool hasPassword = false;
};

struct MqttAddressParse {
    MqttAddress address;
    std::string error;  // empty when `address` holds the result
};

// "broker", "mqtt://ha:secret@broker.lan:1884", "[::1]:1883". The password is everything after
// the user's first ':' up to the last '@'; the port is 1 to 65535 (1883 when not given).
MqttAddressParse parseMqttAddress(std::string_view text);

// `text` with the password of its USER:PASSWORD@ part shown as "****", for messages and logs.
std::string withoutPassword(std::string_view text);

// The first line of a password file, without its line end; `error` says why there is none. The
// file is held to the token file's rules: a regular file of this user's that nobody else may
// read or change, of which no more than 4 KiB is read.
struct PasswordRead {
    std::string password;
    std::string error;
};
PasswordRead readPasswordFile(const std::string& path);

}  // namespace vt::service
