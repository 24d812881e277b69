/*
 * Runs a loopback HTTP responder built from plain sockets and threads. An acceptor thread polls
 * the listening socket and gives each connection a thread, which reads the request head, counts
 * the path, looks up its route, writes one answer and closes. Routes, hit counts and the list of
 * connection threads are shared under one mutex, while an atomic stop flag cuts the waiting loops
 * short. Shutdown depends on joining the acceptor first, since it is the one that adds connection
 * threads.
 */
#include "tests/unit/NetTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qm::test {

namespace {

int ListenOnLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, so tests running side by side do not collide;
  // getsockname below reads back the choice.
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

void SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
    // SIGPIPE, which would end the test process. A send may take only part of the data, hence the
    // loop.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

TestHttpServer::TestHttpServer(std::chrono::milliseconds lifetime)
    : deadline_(std::chrono::steady_clock::now() + lifetime) {
  listenFd_ = ListenOnLoopback(port_);
  acceptor_ = std::thread([this] { Accept(); });
}

TestHttpServer::~TestHttpServer() {
  stop_ = true;
  acceptor_.join();
  // With the acceptor joined the list can no longer grow. It is joined outside the lock because a
  // connection thread may still need the mutex to look up its route.
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
  ::close(listenFd_);
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::Set(const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

int TestHttpServer::Hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

int TestHttpServer::TotalHits() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& [path, count] : hits_) n += count;
  return n;
}

int TestHttpServer::ClosedPort() {
  int port = 0;
  int fd = ListenOnLoopback(port);
  ::close(fd);
  return port;
}

void TestHttpServer::Accept() {
  while (!stop_ && std::chrono::steady_clock::now() < deadline_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { Serve(fd); });
  }
  stop_ = true;
}

void TestHttpServer::Serve(int fd) {
  std::string request;
  char buf[2048];
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (request.find("\r\n\r\n") == std::string::npos && !stop_ && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  // "GET /path?query HTTP/1.1"
  size_t s1 = request.find(' '), s2 = request.find(' ', s1 == std::string::npos ? 0 : s1 + 1);
  std::string target = s1 != std::string::npos && s2 != std::string::npos ? request.substr(s1 + 1, s2 - s1 - 1) : "";
  // Without a '?' find returns npos and substr keeps the whole target; "/hello?3" becomes
  // "/hello".
  std::string path = target.substr(0, target.find('?'));
  // The route is copied under the lock, so the delay and the sending below never hold up other
  // connections.
  Route route{404, "not found"};
  {
    std::lock_guard lock(mutex_);
    ++hits_[path];
    if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
  }
  for (int waited = 0; waited < route.delayMs && !stop_; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!stop_) {
    // An 8-byte body is announced as 26 bytes, so the client is still waiting for 18 when the
    // connection closes.
    size_t announced = route.truncate ? route.body.size() * 2 + 10 : route.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) +
                       "\r\nContent-Length: " + std::to_string(announced) + "\r\nConnection: close\r\n\r\n";
    SendAll(fd, head + route.body);
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace qm::test
