/*
 * Carries out web requests and profile file writes on one worker thread and hands them back to the
 * main thread. Send and WriteFile count an operation and push it to the worker, which drives the
 * transfers through a libcurl multi handle and posts each finished one to the mailbox. BeforeFrame
 * empties the mailbox and marks the operations done. Until then the worker may write an
 * operation's results without a lock, because the accessors show empty values while it is not
 * done. The mutexes guard only the job queue, the stop flag and the mailbox.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <mutex>
#include <thread>
#include <unordered_map>
#include <variant>

#include "engine/net/Address.h"
#include "engine/net/ImageDecode.h"
#include "engine/ui/UI.h"

namespace qm {

const std::string AsyncOperation::kNoError;
const std::vector<unsigned char> WebRequest::kNoBytes;

namespace {

// libcurl's global setup is needed once per process, even if several modules are created.
std::once_flag g_curlInit;

}  // namespace

// ---------------------------------------------------------------- requests

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) { return std::make_shared<WebRequest>(std::move(url), false); }

std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string url) {
  return std::make_shared<WebRequest>(std::move(url), true);
}

AsyncWait WebRequest::SendWebRequest() {
  // A second call starts nothing and just returns another wait on the same operation. Sending
  // needs the request to be owned by a shared_ptr, as Get and GetTexture make it.
  if (!sent_) {
    sent_ = true;
    if (Runtime* rt = Runtime::Current()) {
      rt->GetModule<WebRequests>().Send(shared_from_this());
    } else {
      error_ = "No application is running";
      // No module exists to hand the request back, so it is done at once and awaiting it does not
      // suspend.
      done_ = true;
    }
  }
  return AsyncWait{this};
}

// ---------------------------------------------------------------- the worker thread

struct WebRequests::Worker {
  using Job = std::variant<std::shared_ptr<WebRequest>, std::shared_ptr<FileWrite>>;

  // The state of one running transfer. libcurl holds raw pointers to this object and to errorText,
  // so it lives on the heap and must outlast its easy handle.
  struct Transfer {
    std::shared_ptr<WebRequest> request;
    std::vector<unsigned char> body;
    size_t cap = 0;
    bool oversize = false;
    char errorText[CURL_ERROR_SIZE] = {};
  };

  Mailbox& mailbox;
  CURLM* multi = nullptr;
  std::thread thread;
  std::mutex mutex;
  std::vector<Job> pending;  // guarded by mutex
  bool stop = false;         // guarded by mutex
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;  // worker thread only

  explicit Worker(Mailbox& m) : mailbox(m) {
    multi = curl_multi_init();
    // Started in the constructor's body and not in the initializer list, because Run uses members
    // declared after the thread, such as the mutex and the queue.
    thread = std::thread([this] { Run(); });
  }

  ~Worker() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    // Cuts short a poll in progress so that Run sees the stop flag soon. The multi handle may be
    // freed only after the join, since the worker uses it until Run returns.
    curl_multi_wakeup(multi);
    thread.join();
    curl_multi_cleanup(multi);
  }

  void Push(Job job) {
    {
      std::lock_guard lock(mutex);
      pending.push_back(std::move(job));
    }
    // A wakeup sent while the worker is not polling makes its next poll return at once, so a job
    // pushed just after the queue was emptied does not wait for the timeout.
    curl_multi_wakeup(multi);
  }

  void Finish(std::shared_ptr<AsyncOperation> op) { mailbox.Post(std::move(op)); }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Counts the bytes that really arrive, which also covers answers that do not announce their
    // length. A body of exactly cap bytes still passes.
    if (t->body.size() + n > t->cap) {
      t->oversize = true;
      return 0;  // aborts the transfer
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
  }

  void Start(const std::shared_ptr<WebRequest>& request, const WebRequestLimits& limits) {
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->cap = limits.maxBodyBytes;
    CURL* easy = curl_easy_init();
    if (!easy) {
      request->error_ = "Cannot start the transfer";
      Finish(request);
      return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, request->url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A server may redirect to another web address, never to a local file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    // Lets libcurl refuse a body whose announced length is already over the limit; OnBody covers
    // the others.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    // Keeps libcurl from using signals for its timeouts, which is not fit for a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (!request->userAgent_.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request->userAgent_.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    curl_multi_add_handle(multi, easy);
    active.emplace(easy, std::move(t));
  }

  // Moves the transfer out of the map, frees its handle, fills in the request and posts it. The
  // local pointer keeps the buffers alive until the handle is gone.
  void Complete(CURL* easy, CURLcode result) {
    auto it = active.find(easy);
    if (it == active.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    active.erase(it);
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);

    WebRequest& r = *t->request;
    r.code_ = code;
    // Tested first because stopping in OnBody reaches this point as a general write error, which
    // would hide the real reason.
    if (t->oversize || result == CURLE_FILESIZE_EXCEEDED) {
      r.error_ = "The answer is longer than the limit of " + std::to_string(t->cap) + " bytes";
    } else if (result != CURLE_OK) {
      r.error_ = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
    } else if (code >= 400) {
      r.error_ = "HTTP/1.1 " + std::to_string(code) + " error";
    }
    // Handed over on failure too, so the body of an answer such as a 404 can still be read.
    r.body_ = std::move(t->body);
    if (r.error_.empty() && r.wantTexture_) {
      std::string why;
      // Decoding here keeps its cost off the main thread.
      r.texture_ = DecodeImage(r.body_, r.textureName.empty() ? r.url_ : r.textureName, why);
      if (!r.texture_) r.error_ = why;
    }
    Finish(t->request);
  }

  // Drops the transfers still running at shutdown. They are not posted, so their requests do not
  // become done.
  void Abandon() {
    for (auto& [easy, t] : active) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    active.clear();
  }

  void Run() {
    for (;;) {
      std::vector<Job> jobs;
      {
        std::lock_guard lock(mutex);
        if (stop) break;
        // Takes the whole queue in one step, so that the lock is not held during file writes or
        // transfer setup.
        jobs.swap(pending);
      }
      for (Job& job : jobs) {
        if (auto* w = std::get_if<std::shared_ptr<FileWrite>>(&job)) {
          FileWrite& f = **w;
          f.profile_.WriteFile(f.relative_, f.bytes_, f.error_);
          f.bytes_.clear();
          Finish(*w);
        } else {
          auto& request = std::get<std::shared_ptr<WebRequest>>(job);
          // Send has filled in the limits by now, so the optional holds a value.
          Start(request, *request->limits);
        }
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE) Complete(m->easy_handle, m->data.result);
      // Sleeps until there is network activity, a wakeup, or 500 ms have passed.
      curl_multi_poll(multi, nullptr, 0, 500, nullptr);
    }
    Abandon();
  }
};

// ---------------------------------------------------------------- the module

void WebRequests::Mailbox::Post(std::shared_ptr<AsyncOperation> op) {
  std::lock_guard lock(mutex);
  finished.push_back(std::move(op));
}

WebRequests::WebRequests(Runtime& rt) : rt_(rt) {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Joins the worker while the mailbox it posts to still exists.
WebRequests::~WebRequests() { worker_.reset(); }

WebRequests::Worker& WebRequests::worker() {
  if (!worker_) worker_ = std::make_unique<Worker>(mailbox_);
  return *worker_;
}

// Posts the failure instead of marking it done here, so the caller learns of it in BeforeFrame, as
// with a finished transfer.
void WebRequests::Fail(const std::shared_ptr<AsyncOperation>& op, std::string error) {
  op->error_ = std::move(error);
  mailbox_.Post(op);
}

void WebRequests::Send(const std::shared_ptr<WebRequest>& request) {
  rt_.env().journal.Write(JournalEffect::HttpGet, {request->url_});
  // Counted before any early return: every way out of this function leads to a failure post or a
  // queued job, and BeforeFrame takes one off for each operation it receives.
  ++inFlight_;
  if (!request->limits) request->limits = defaults;
  // Copied on the main thread, so the worker does not read the module's string while the
  // application may be changing it.
  request->userAgent_ = userAgent;
  const std::string scheme = AddressScheme(request->url_);
  if (scheme == "http" || scheme == "https") {
    if (!rt_.env().networkReachable) return Fail(request, "Cannot connect to destination host: the device has no network");
  } else if (scheme == "file") {
    // Only regular files: opening a pipe or a device could hold the worker thread for good.
    const std::string path = FilePathOf(request->url_);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return Fail(request, "Couldn't open file " + request->url_);
    if (!S_ISREG(st.st_mode)) return Fail(request, "Not a regular file: " + request->url_);
  } else {
    return Fail(request, "Unsupported address: " + request->url_);
  }
  worker().Push(request);
}

std::shared_ptr<FileWrite> WebRequests::WriteFile(ProfileDir profile, std::string relative,
                                                  std::vector<unsigned char> bytes) {
  auto write = std::make_shared<FileWrite>(std::move(profile), std::move(relative), std::move(bytes));
  ++inFlight_;
  worker().Push(write);
  return write;
}

void WebRequests::BeforeFrame() {
  if (inFlight_.load() == 0) return;
  handedBack_.clear();
  {
    std::lock_guard lock(mailbox_.mutex);
    if (mailbox_.finished.empty()) return;
    // The lock covers only this swap, which leaves the mailbox with the vector emptied above.
    handedBack_.swap(mailbox_.finished);
  }
  for (auto& op : handedBack_) {
    op->done_ = true;
    --inFlight_;
  }
}

void WebRequests::EndOfFrame() { handedBack_.clear(); }

}  // namespace qm
