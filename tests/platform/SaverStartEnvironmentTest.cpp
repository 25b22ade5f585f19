// The environment a saver run gives Qt while its application object is made,
// and what is left afterwards; the session bus that is left alone where one
// is named and refused where the D-Bus library would start one.
#include "SaverStartEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tavrin;

namespace {

using Value = std::optional<std::string>; // nullopt: the variable is not set

Value env(const char *name) {
    const char *value = std::getenv(name);
    return value ? Value(value) : std::nullopt;
}

void setEnv(const char *name, const Value &value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

// Puts the variables back as the test found them.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(std::initializer_list<const char *> names) {
        for (const char *name : names)
            saved_.emplace_back(name, env(name));
    }
    ~EnvironmentGuard() {
        for (const auto &[name, value] : saved_)
            setEnv(name, value);
    }

private:
    std::vector<std::pair<const char *, Value>> saved_;
};

struct StartCase {
    const char *name;
    Value noGlib, imModule;       // the user's values
    Value noGlibDuring, imDuring; // while the application is made
};

TEST(SaverStartEnvironment, SetsWhatQtReadsAtStartAndPutsTheUsersValuesBack) {
    const StartCase cases[] = {
        {"nothing set", std::nullopt, std::nullopt, "1", "none"},
        {"the user's own values", "0", "ibus", "0", "none"},
        {"set but empty", "", "", "", "none"},
    };
    for (const StartCase &c : cases) {
        SCOPED_TRACE(c.name);
        EnvironmentGuard guard{"QT_NO_GLIB", "QT_IM_MODULE"};
        setEnv("QT_NO_GLIB", c.noGlib);
        setEnv("QT_IM_MODULE", c.imModule);
        {
            SaverStartEnvironment environment;
            EXPECT_EQ(env("QT_NO_GLIB"), c.noGlibDuring);
            EXPECT_EQ(env("QT_IM_MODULE"), c.imDuring);
        }
        EXPECT_EQ(env("QT_NO_GLIB"), c.noGlib);
        EXPECT_EQ(env("QT_IM_MODULE"), c.imModule);
    }
}

// A listening socket at `path`, as a running bus daemon leaves one.
int listenAt(const std::string &path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 1) != 0)
        ADD_FAILURE() << "cannot listen at " << path;
    return fd;
}

enum class RuntimeBus { None, Socket, PlainFile, NoRuntimeDir };

struct BusCase {
    const char *name;
    Value address;      // $DBUS_SESSION_BUS_ADDRESS before
    RuntimeBus runtime; // what $XDG_RUNTIME_DIR/bus is
    bool named;         // a bus is named: nothing changes
};

TEST(SaverStartEnvironment, RefusesAnAutolaunchedBusOnlyWhereNoBusIsNamed) {
    const BusCase cases[] = {
        {"an address", "unix:path=/run/user/1000/bus", RuntimeBus::None, true},
        {"the runtime folder's socket", std::nullopt, RuntimeBus::Socket, true},
        {"an empty address and the socket", "", RuntimeBus::Socket, true},
        {"a runtime folder without a bus", std::nullopt, RuntimeBus::None, false},
        {"a plain file named bus", std::nullopt, RuntimeBus::PlainFile, false},
        {"no runtime folder", std::nullopt, RuntimeBus::NoRuntimeDir, false},
        {"an empty address", "", RuntimeBus::None, false},
    };
    for (const BusCase &c : cases) {
        SCOPED_TRACE(c.name);
        EnvironmentGuard guard{"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
        test::TempDir runtime;
        ASSERT_TRUE(runtime.isValid());
        const std::string bus = runtime.filePath("bus").string();
        int fd = -1;
        if (c.runtime == RuntimeBus::Socket)
            fd = listenAt(bus);
        if (c.runtime == RuntimeBus::PlainFile) {
            ASSERT_TRUE(test::writeBytes(bus, ""));
        }
        setEnv("XDG_RUNTIME_DIR",
               c.runtime == RuntimeBus::NoRuntimeDir ? Value() : Value(runtime.path().string()));
        setEnv("DBUS_SESSION_BUS_ADDRESS", c.address);

        const std::string found = SessionBusAddress();
        PreventSessionBusAutolaunch();
        if (c.named) {
            EXPECT_FALSE(found.empty());
            EXPECT_EQ(env("DBUS_SESSION_BUS_ADDRESS"), c.address);
        } else {
            EXPECT_TRUE(found.empty());
            // libdbus refuses it at once: no transport is named.
            EXPECT_EQ(env("DBUS_SESSION_BUS_ADDRESS"), Value("disabled:"));
        }
        if (c.runtime == RuntimeBus::Socket) {
            EXPECT_EQ(found, c.address && !c.address->empty() ? *c.address : "unix:path=" + bus);
        }
        if (fd >= 0)
            close(fd);
    }
}

} // namespace
