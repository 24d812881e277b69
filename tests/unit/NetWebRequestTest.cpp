// Web requests against a real HTTP server on loopback and against files: answers, every kind of
// failure, the hand-back to the main thread, the journal line, and shutdown with a transfer in flight.
#include <gtest/gtest.h>

#include "engine/net/WebRequest.h"
#include "engine/ui/UI.h"
#include "tests/unit/NetTestServer.h"
#include "tests/unit/PromoTestSupport.h"

namespace qm {
namespace {

using test::TestHttpServer;

class NetWebRequestTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: env needs the directory's path and rt needs env, so
  // dir, env and rt must keep their order below.
  NetWebRequestTest() : env(dir.path), rt(env) {}

  // Sends a request and runs frames until it is handed back.
  std::shared_ptr<WebRequest> Fetch(std::shared_ptr<WebRequest> r, double seconds = 10) {
    (void)r->SendWebRequest();
    // The request only becomes done while frames run, so waiting means pumping the runtime. The
    // time limit keeps a lost answer from hanging the test, and callers check isDone() or the
    // result themselves.
    test::RunUntil(rt, [&] { return r->isDone(); }, seconds);
    return r;
  }

  test::TempDir dir;
  Environment env;
  Runtime rt;
  TestHttpServer server;
};

TEST_F(NetWebRequestTest, AnswerIsHandedBackWithBodyStatusAndJournalLine) {
  server.Set("/hello", "hi there");
  // The server drops the query when it looks up the route, while the journal line checked at the
  // end must keep it.
  auto r = WebRequest::Get(server.Url("/hello?3"));
  (void)r->SendWebRequest();
  EXPECT_TRUE(rt.Busy());
  EXPECT_FALSE(r->isDone());
  EXPECT_EQ(r->text(), "");  // nothing is readable before the hand-back
  ASSERT_TRUE(test::RunUntil(rt, [&] { return r->isDone(); }));
  EXPECT_FALSE(r->failed()) << r->error();
  EXPECT_EQ(r->text(), "hi there");
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_FALSE(rt.Busy());
  ASSERT_EQ(env.journal.lines().size(), 1u);
  EXPECT_EQ(env.journal.lines()[0], "http-get " + server.Url("/hello?3"));
}

TEST_F(NetWebRequestTest, BadAnswersFailWithErrorTextAndNoTexture) {
  const std::string png = test::SamplePng();
  server.Set("/404", TestHttpServer::Route{404, "gone"});
  server.Set("/500", TestHttpServer::Route{500, "oops"});
  // The 3000 ms delay lies far beyond the 400 ms total limit set below, so the client has to give
  // up by itself.
  server.Set("/slow", TestHttpServer::Route{200, png, 3000});
  server.Set("/cut", TestHttpServer::Route{200, png, 0, true});
  server.Set("/big", TestHttpServer::Route{200, std::string(5000, 'x')});
  server.Set("/text", "this is not an image");
  // The port was bound and closed again a moment ago, so connecting to it is refused instead of
  // timing out.
  const std::string refused = "http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()) + "/x";
  // errorPart is a fragment of the expected message, which keeps the check independent of the full
  // wording. "onnect" leaves out the first letter so that either capitalisation matches.
  struct Case {
    std::string url;
    std::string errorPart;
  } cases[] = {
      {server.Url("/404"), "404"},
      {server.Url("/500"), "500"},
      {refused, "onnect"},
      {server.Url("/slow"), "timed out"},
      {server.Url("/cut"), "remaining"},
      {server.Url("/big"), "limit of 1000 bytes"},
      {server.Url("/text"), "could not be decoded"},
      {"ftp://127.0.0.1/x.png", "Unsupported address"},
      {"file://" + dir.path + "/missing.png", "file"},
      {"file:///dev/zero", "Not a regular file"},
      {"file://" + dir.path, "Not a regular file"},
      {"file://elsewhere.example.com/etc/hosts", "file"},
  };
  WebRequestLimits tight;
  tight.connectTimeoutMs = 300;
  tight.totalTimeoutMs = 400;
  tight.maxBodyBytes = 1000;
  for (const Case& c : cases) {
    auto r = WebRequest::GetTexture(c.url);
    r->limits = tight;
    // The truncated answer announces more than twice the image's size. A higher limit keeps the
    // size check from failing the request first, so the error is about the missing bytes.
    if (c.url.find("/cut") != std::string::npos) r->limits->maxBodyBytes = 1 << 20;
    auto start = std::chrono::steady_clock::now();
    Fetch(r);
    ASSERT_TRUE(r->isDone()) << c.url;
    EXPECT_TRUE(r->failed()) << c.url;
    EXPECT_NE(r->error().find(c.errorPart), std::string::npos) << c.url << ": " << r->error();
    EXPECT_EQ(r->texture(), nullptr) << c.url;
    // Two seconds is less than the slow route's 3000 ms delay, so passing shows that the limit
    // ended the request and not the server's late answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.url;
  }
  EXPECT_FALSE(rt.Busy());
}

TEST_F(NetWebRequestTest, DecodesImagesFromHttpAndFromFiles) {
  const std::string png = test::SamplePng();
  server.Set("/b.png", png);
  test::WriteFile(dir / "cache dir/b.png", png);
  // The file address writes the space in "cache dir" as %20, so this also covers percent-decoding
  // of file paths.
  for (std::string url : {server.Url("/b.png?7"), "file://" + dir.path + "/cache%20dir/b.png"}) {
    auto r = Fetch(WebRequest::GetTexture(url));
    ASSERT_FALSE(r->failed()) << url << ": " << r->error();
    ASSERT_NE(r->texture(), nullptr);
    EXPECT_EQ(r->texture()->width, 240);
    EXPECT_EQ(r->texture()->height, 80);
    // Decoded pixels take four bytes each, 240 * 80 * 4 = 76800, whereas bytes() still holds the
    // encoded image as it was received.
    EXPECT_EQ(r->texture()->pixels.size(), 240u * 80u * 4u);
    EXPECT_EQ(r->bytes().size(), png.size());
  }
}

TEST_F(NetWebRequestTest, WithoutNetworkWebAddressesFailAtOnceAndFilesStillWork) {
  server.Set("/feed", "{}");
  test::WriteFile(dir / "feed.json", "{\"slots\":[]}");
  env.networkReachable = false;
  auto web = WebRequest::Get(server.Url("/feed"));
  auto file = WebRequest::Get("file://" + dir.path + "/feed.json");
  (void)web->SendWebRequest();
  (void)file->SendWebRequest();
  // A single frame has to be enough for the web request to fail, as there is no transfer to wait
  // for; the file request may take more frames.
  rt.RunFrame();
  EXPECT_TRUE(web->isDone());
  EXPECT_NE(web->error().find("no network"), std::string::npos) << web->error();
  ASSERT_TRUE(test::RunUntil(rt, [&] { return file->isDone(); }));
  EXPECT_EQ(file->text(), "{\"slots\":[]}");
  // No hit on the server shows that the request was stopped before it connected. Both requests are
  // still journaled, the refused one and the file one, each under the "http-get " prefix.
  EXPECT_EQ(server.TotalHits(), 0);
  EXPECT_EQ(test::CountLines(env.journal.lines(), "http-get "), 2);
}

// A sequence that waits on one request and notes the frame it resumed in.
class Waiter final : public Component {
  QM_COMPONENT(Waiter)
 public:
  std::string url;
  // -1 means not reached yet, which lets the test wait for resumedFrame >= 0 even though frame
  // numbers may start at zero.
  long long sentFrame = -1, resumedFrame = -1;
  std::string body;
  void Start() override { StartCoroutine(Run()); }
  Task Run() {
    auto r = WebRequest::Get(url);
    sentFrame = Time::frameCount();
    co_await r->SendWebRequest();
    resumedFrame = Time::frameCount();
    body = r->text();
  }
};

TEST_F(NetWebRequestTest, WaitingSequenceResumesOnTheMainThreadInALaterFrame) {
  test::WriteFile(dir / "a.txt", "A");
  auto* w = rt.CreateGameObject("waiter")->AddComponent<Waiter>();
  // The address is set after AddComponent, which works because Start() reads it only once frames
  // begin to run.
  w->url = "file://" + dir.path + "/a.txt";
  ASSERT_TRUE(test::RunUntil(rt, [&] { return w->resumedFrame >= 0; }));
  EXPECT_GT(w->resumedFrame, w->sentFrame);
  EXPECT_EQ(w->body, "A");
}

TEST(NetWebRequestShutdown, EndingTheApplicationDoesNotWaitForASlowTransfer) {
  // The server is declared outside the timed block, so joining its threads is not part of the
  // measured time.
  TestHttpServer server;
  server.Set("/slow", TestHttpServer::Route{200, "late", 5000});
  Environment env;
  auto start = std::chrono::steady_clock::now();
  {
    Runtime rt(env);
    auto r = WebRequest::Get(server.Url("/slow"));
    (void)r->SendWebRequest();
    // A few frames let the transfer get under way. Leaving the block then destroys the runtime
    // while the answer is still up to 5 s off, and the 2 s bound shows it was abandoned.
    for (int i = 0; i < 5; ++i) rt.RunFrame();
    EXPECT_TRUE(rt.Busy());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace qm
