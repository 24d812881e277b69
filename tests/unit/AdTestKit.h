// A small in-memory world for the advertising tests: one runtime over an in-memory environment,
// frame helpers, and readers of the journal and the log.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Environment.h"
#include "engine/core/Runtime.h"

namespace qm::testing {

class AdWorld : public ::testing::Test {
 protected:
  Environment env;  // declared first: the runtime goes before it
  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>(env);

  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->RunFrame();
  }
  // Frames covering `seconds` at 60 Hz.
  void Wait(double seconds) { Frames(static_cast<int>(std::ceil(seconds * 60 - 1e-6))); }
  // At least one frame, then frames until nothing is pending (at most ten simulated seconds).
  void Settle() {
    rt->RunFrame();
    for (int i = 0; i < 600 && rt->Busy(); ++i) rt->RunFrame();
    ASSERT_FALSE(rt->Busy()) << "still busy after ten seconds";
  }

  size_t Mark() const { return env.journal.written(); }
  size_t LogMark() const { return env.log.written(); }
  // Journal lines since `mark` that start with `prefix`.
  std::vector<std::string> Events(const std::string& prefix, size_t mark = 0) const {
    std::vector<std::string> out;
    for (const std::string& line : env.journal.lines(mark))
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  // Log lines since `mark` that read exactly `text`.
  int LogLines(const std::string& text, size_t mark = 0) const {
    int n = 0;
    for (const LogLine& line : env.log.lines(mark)) n += line.text == text;
    return n;
  }
  int LogCount(const std::string& text, size_t mark = 0) const {
    int n = 0;
    for (const LogLine& line : env.log.lines(mark)) n += line.text.find(text) != std::string::npos;
    return n;
  }
};

}  // namespace qm::testing
