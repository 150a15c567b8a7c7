#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "platform/qt/InstanceChannel.h"
#include "platform/posix/InstanceLock.h"

namespace {

using namespace zorbit::platform;
using zorbit::test::TempDir;

class InstanceGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime.Path().substr(0, runtime.Path().size() - 1).c_str(), 1);
    // A name of its own per test, so runs beside each other never meet.
    name = "ZorbitTest" + std::to_string(getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  TempDir runtime;
  std::string name;
  // For the tests that need a Qt event loop.
  int argc = 1;
  char arg0[5] = "test";
  char* argv[2] = {arg0, nullptr};
};

TEST_F(InstanceGuardTest, OnlyTheFirstHolderGetsTheLock) {
  EXPECT_EQ(InstanceLockPath(name), runtime / (name + ".lock"));
  EXPECT_TRUE(AcquireInstanceLock(name));
  EXPECT_FALSE(AcquireInstanceLock(name));
  EXPECT_TRUE(AcquireInstanceLock(name + "Copy"));  // another executable name runs beside it
}

TEST_F(InstanceGuardTest, LockOfADeadProcessIsFree) {
  const pid_t child = fork();
  if (child == 0) _exit(AcquireInstanceLock(name) ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(AcquireInstanceLock(name));
}

TEST_F(InstanceGuardTest, SecondCopyAsksTheWindowToComeForward) {
  QCoreApplication app(argc, argv);
  const QString instance = QString::fromStdString(name);

  // Nobody listens yet: the request gives up at its deadline.
  EXPECT_FALSE(RequestInstanceActivation(instance, std::chrono::milliseconds(300)));

  CInstanceServer server(instance);
  ASSERT_TRUE(server.IsListening());
  int activations = 0;
  QEventLoop loop;
  QObject::connect(&server, &CInstanceServer::activationRequested, [&] { ++activations; });
  auto answer = std::async(std::launch::async, [&] {
    const bool result = RequestInstanceActivation(instance, std::chrono::milliseconds(3000));
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    return result;
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(answer.get());
  EXPECT_EQ(activations, 1);
}

// A second copy that starts while the first has no window yet keeps trying
// until the window listens, within its deadline.
TEST_F(InstanceGuardTest, SecondCopyRetriesUntilTheWindowListens) {
  QCoreApplication app(argc, argv);
  const QString instance = QString::fromStdString(name);
  auto answer = std::async(std::launch::async, [&] {
    return RequestInstanceActivation(instance, std::chrono::milliseconds(3000));
  });
  std::unique_ptr<CInstanceServer> server;
  QEventLoop loop;
  QTimer::singleShot(600, &loop, [&] {
    server = std::make_unique<CInstanceServer>(instance);
    QObject::connect(server.get(), &CInstanceServer::activationRequested, &loop, &QEventLoop::quit);
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_TRUE(server && server->IsListening());
  EXPECT_TRUE(answer.get());
}

// The installer, the uninstaller and the updater ask a running copy to quit;
// the scripts speak the line protocol straight to the socket file.
TEST_F(InstanceGuardTest, QuitRequestIsAnsweredAndSignalledOnce) {
  QCoreApplication app(argc, argv);
  const QString instance = QString::fromStdString(name);
  EXPECT_FALSE(RequestInstanceQuit(instance, std::chrono::milliseconds(300)));

  CInstanceServer server(instance);
  ASSERT_TRUE(server.IsListening());
  int quits = 0, activations = 0;
  QObject::connect(&server, &CInstanceServer::quitRequested, [&] { ++quits; });
  QObject::connect(&server, &CInstanceServer::activationRequested, [&] { ++activations; });

  // What a script sends: one line on the socket file in the temp folder.
  const std::string path = (QDir::tempPath() + "/" + InstanceServerName(instance)).toStdString();
  auto rawRequest = [path](std::string line) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
      char buffer[16];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return reply;
  };

  QEventLoop loop;
  auto answers = std::async(std::launch::async, [&] {
    std::vector<std::string> replies{rawRequest("bogus\n"), rawRequest("quit\n")};
    replies.push_back(RequestInstanceQuit(instance, std::chrono::milliseconds(3000)) ? "true" : "false");
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    return replies;
  });
  QTimer::singleShot(8000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(answers.get(), (std::vector<std::string>{"", "ok\n", "true"}));
  EXPECT_EQ(quits, 2);
  EXPECT_EQ(activations, 0);
}

TEST_F(InstanceGuardTest, SocketLeftByAKilledCopyIsReplaced) {
  QCoreApplication app(argc, argv);
  const QString instance = QString::fromStdString(name);

  // What a killed copy leaves: a bound socket file that nobody listens on.
  const std::string path = (QDir::tempPath() + "/" + InstanceServerName(instance)).toStdString();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);

  CInstanceServer server(instance);
  EXPECT_TRUE(server.IsListening());
}

}  // namespace
