// A small HTTP server on 127.0.0.1 for tests: each path answers with a status and a body, optionally
// after a delay or cut short (a Content-Length longer than the body sent). It serves each connection
// on a thread of its own and stops by itself after its lifetime, or when destroyed.
#pragma once
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

class TestHttpServer {
 public:
  struct Route {
    int status = 200;
    std::string body;
    int delayMs = 0;        // wait before answering
    bool truncate = false;  // announce twice the body's length, send the body, close
  };

  explicit TestHttpServer(std::chrono::milliseconds lifetime = std::chrono::seconds(60));
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // http://127.0.0.1:PORT + path
  std::string Url(const std::string& path) const;
  void Set(const std::string& path, Route route);
  void Set(const std::string& path, const std::string& body) { Set(path, Route{200, body}); }
  // Requests served for a path (the query is not part of the path).
  int Hits(const std::string& path) const;
  int TotalHits() const;

  // A port on 127.0.0.1 on which nothing listens.
  static int ClosedPort();

 private:
  void Accept();
  void Serve(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> hits_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace qm::test
