// Web requests: GET of http://, https:// and file:// addresses. Transfers run on one worker thread
// owned by the WebRequests module (started on first use, joined at shutdown); results are handed
// back to the main thread at the start of a later frame, where the waiting timed sequence resumes:
//
//   auto request = WebRequest::GetTexture(url);
//   co_await request->SendWebRequest();
//   if (!request->failed()) image->texture = request->texture();
//
// Every request writes the journal line "http-get URL". While the device has no network, http(s)
// requests fail at once; file:// requests still work.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/ProfileDir.h"
#include "engine/core/Runtime.h"

namespace qm {

struct Texture;

struct WebRequestLimits {
  long connectTimeoutMs = 5000;    // to reach the server
  long totalTimeoutMs = 20000;     // the whole transfer, connecting included
  size_t maxBodyBytes = 8u << 20;  // a longer body fails the request
};

// Work the worker thread does for the main thread. Its results may be read once it is done.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  bool isDone() const { return done_; }
  // Empty on success.
  const std::string& error() const { return done_ ? error_ : kNoError; }
  bool failed() const { return done_ && !error_.empty(); }

 protected:
  friend class WebRequests;
  static const std::string kNoError;
  std::string error_;
  bool done_ = false;  // set on the main thread when the result is handed back
};

// What a timed sequence awaits: it resumes in the first frame in which the operation is done. The
// awaiter is a plain pointer on purpose (the compiler may destroy a co_await operand's temporaries
// more than once, which an owning pointer would not survive); the waiting sequence holds the
// operation, and the module keeps each finished one until the end of the frame it is handed back in.
struct AsyncWait {
  AsyncOperation* operation = nullptr;
  bool await_ready() const noexcept { return !operation || operation->isDone(); }
  void await_suspend(Task::Handle h) const {
    BeginWait(h.promise().routine, h, WaitKind::Poll, 0, &Ready, operation);
  }
  void await_resume() const noexcept {}
  static bool Ready(void* op) { return static_cast<AsyncOperation*>(op)->isDone(); }
};

class WebRequest final : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
 public:
  // A request for the body as bytes and text.
  static std::shared_ptr<WebRequest> Get(std::string url);
  // A request whose body must also decode as an image; a body that does not is an error.
  static std::shared_ptr<WebRequest> GetTexture(std::string url);

  // Limits of this request; the module's defaults when not set.
  std::optional<WebRequestLimits> limits;
  // The name the decoded texture gets (the address when empty).
  std::string textureName;

  // Starts the transfer (once) and returns what a timed sequence awaits.
  AsyncWait SendWebRequest();

  const std::string& url() const { return url_; }
  bool wantsTexture() const { return wantTexture_; }
  // The HTTP status (0 for file:// and for transfers that did not get an answer).
  long responseCode() const { return isDone() ? code_ : 0; }
  const std::vector<unsigned char>& bytes() const { return isDone() ? body_ : kNoBytes; }
  std::string text() const { return std::string(bytes().begin(), bytes().end()); }
  // The decoded image of a texture request that succeeded, else null.
  std::shared_ptr<const Texture> texture() const { return isDone() ? texture_ : nullptr; }

  WebRequest(std::string url, bool wantTexture) : url_(std::move(url)), wantTexture_(wantTexture) {}

 private:
  friend class WebRequests;
  static const std::vector<unsigned char> kNoBytes;
  std::string url_;
  std::string userAgent_;  // the module's, taken when the request is sent
  bool wantTexture_ = false;
  bool sent_ = false;
  long code_ = 0;
  std::vector<unsigned char> body_;
  std::shared_ptr<const Texture> texture_;
};

// Bytes written to a profile file on the worker thread (to a temporary file, then renamed over the
// target), the path resolved there as ProfileDir resolves every profile path.
class FileWrite final : public AsyncOperation {
 public:
  FileWrite(ProfileDir profile, std::string relative, std::vector<unsigned char> bytes)
      : profile_(std::move(profile)), relative_(std::move(relative)), bytes_(std::move(bytes)) {}
  const std::string& relativePath() const { return relative_; }

 private:
  friend class WebRequests;
  ProfileDir profile_;
  std::string relative_;
  std::vector<unsigned char> bytes_;
};

// The runtime module that owns the worker thread.
class WebRequests final : public RuntimeModule {
 public:
  explicit WebRequests(Runtime& rt);
  ~WebRequests() override;

  // Limits of every request that does not set its own.
  WebRequestLimits defaults;
  // The User-Agent header of http(s) requests; none when empty. The application sets its own.
  std::string userAgent;

  void Send(const std::shared_ptr<WebRequest>& request);
  // Writes `bytes` to the profile file `relative` on the worker thread.
  std::shared_ptr<FileWrite> WriteFile(ProfileDir profile, std::string relative, std::vector<unsigned char> bytes);

  // Requests and writes started and not yet handed back.
  int inFlight() const { return inFlight_.load(); }
  bool Busy() const override { return inFlight_.load() > 0; }
  void BeforeFrame() override;  // hands finished work back to the main thread
  void EndOfFrame() override;

 private:
  struct Worker;
  // Finished work waiting to be handed back; filled by the worker thread.
  struct Mailbox {
    std::mutex mutex;
    std::vector<std::shared_ptr<AsyncOperation>> finished;
    void Post(std::shared_ptr<AsyncOperation> op);
  };
  void Fail(const std::shared_ptr<AsyncOperation>& op, std::string error);
  Worker& worker();

  Runtime& rt_;
  Mailbox mailbox_;
  std::vector<std::shared_ptr<AsyncOperation>> handedBack_;  // this frame's, kept for their waiters
  std::unique_ptr<Worker> worker_;  // declared after the mailbox it posts to
  std::atomic<int> inFlight_{0};
};

}  // namespace qm
